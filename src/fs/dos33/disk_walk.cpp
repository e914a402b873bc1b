/*
 * Records which owner holds each sector of the disk and turns every problem met into a Problem on
 * the shared Catalog, prefixed with its owner's label. Owners are small numbers: 0 is nobody, 1
 * the VTOC, 2 the catalog, and add_owner hands out 3, 4, ... to entries in the order they are
 * added.
 */
#include "fs/dos33/disk_walk.hpp"

namespace pelnor::disk::dos33 {

std::string where(TrackSector at) {
  return "track " + std::to_string(at.track) + " sector " + std::to_string(at.sector);
}

DiskWalk::DiskWalk(std::span<const std::uint8_t> image, Catalog& catalog) : image_(image), catalog_(catalog) {}

// The new owner's number is its label's index, so label() and report() can look it up directly.
std::uint16_t DiskWalk::add_owner(std::string label) {
  labels_.push_back(std::move(label));
  return static_cast<std::uint16_t>(labels_.size() - 1);
}

bool DiskWalk::claim(TrackSector at, std::uint16_t owner, std::string_view what, bool quietly) {
  const std::string label = std::string(what) + " " + where(at);
  if (!inside_disk(at)) {
    if (!quietly) damage(owner, label + " lies outside the disk (35 tracks of 16 sectors)");
    return false;
  }
  // A zeroed owner_ array means every sector starts with kNobody.
  std::uint16_t& holder = owner_[sector_index(at.track, at.sector)];
  if (holder == kNobody) {
    holder = owner;
    return true;
  }
  // A second claim by the same owner is reported as a reuse within it, as a loop in its chain
  // would be.
  if (!quietly) damage(owner, label + (holder == owner ? " is used twice by it" : " is already used by " + labels_[holder]));
  return false;
}

void DiskWalk::report(bool is_damage, std::uint16_t owner, const std::string& text) {
  // Owner 0's label is empty, so a report under it carries the bare text.
  const std::string& who = labels_[owner];
  catalog_.problems.push_back({is_damage, who.empty() ? text : who + ": " + text});
}

}  // namespace pelnor::disk::dos33
