/*
 * Tracks which owner holds each block during one walk over a ProDOS volume, and collects problems
 * into the catalog under a byte budget. claim and claim_quietly record owners through owner_id.
 * damage and inconsistency go through report, which asks affords whether each line still fits.
 * reconsider_last drops an unreadable entry once the budget is spent, and close_report adds counts
 * of what was left out. set_total must come before any claim, since owner_of_ is empty until then.
 */
#include "fs/prodos/volume_walk.hpp"

#include <algorithm>

namespace pelnor::disk {

namespace {

// An entry's cost counts its struct and the bytes of its path.
std::size_t entry_cost(const CatalogEntry& entry) { return sizeof(CatalogEntry) + entry.path.size(); }

}  // namespace

// owners_ starts with "", so owner id 0 means unused. A 280-block image is 143,360 bytes, so its
// budget is raised to kReportFloor.
VolumeWalk::VolumeWalk(const std::uint8_t* blocks, std::size_t block_count, Catalog& catalog)
    : blocks_(blocks),
      image_blocks_(static_cast<std::uint32_t>(std::min<std::size_t>(block_count, kMaxBlocks))),
      catalog_(catalog),
      owners_{""},
      budget_(std::max(std::size_t{image_blocks_} * kBlockSize, kReportFloor)) {}

void VolumeWalk::set_total(std::uint32_t total) {
  // A volume claiming 1600 blocks in a 280-block image gets 280 usable blocks; claims past that
  // are reported as lying past the end.
  usable_ = std::min(total, image_blocks_);
  owner_of_.assign(usable_, 0);
}

std::uint32_t VolumeWalk::owner_id(std::string_view who) {
  // Only the last owner is compared, so a run of claims by one `who` shares one id; a `who` that
  // comes back after another gets a new id, and messages still match it because they compare by
  // text.
  if (owners_.back() != who) owners_.emplace_back(who);
  return static_cast<std::uint32_t>(owners_.size() - 1);
}

bool VolumeWalk::claim_quietly(std::uint16_t n, std::string_view who) {
  // The first test also keeps the index inside owner_of_, which has usable_ elements.
  if (n >= usable_ || owner_of_[n] != 0) return false;
  owner_of_[n] = owner_id(who);
  return true;
}

bool VolumeWalk::claim(std::uint16_t n, std::string_view who, std::string_view what) {
  if (claim_quietly(n, who)) return true;
  const std::string label = std::string(what) + " " + std::to_string(n);
  if (n >= usable_) {
    damage(who, label + " lies past the end of the volume (" + std::to_string(usable_) + " blocks)");
  } else {
    const std::string_view other = owners_[owner_of_[n]];
    damage(who, label + (other == who ? " is used twice by it" : " is already used by " + std::string(other)));
  }
  return false;
}

// Once a cost does not fit, nothing more is kept, so that the report is
// all it found up to a point rather than a sample.
bool VolumeWalk::affords(std::size_t cost) {
  // Once cut_ is set it stays set, so a smaller later cost that would still fit is refused too.
  cut_ = cut_ || spent_ + cost > budget_;
  if (!cut_) spent_ += cost;
  return !cut_;
}

void VolumeWalk::report(bool is_damage, std::string_view who, const std::string& text) {
  std::string line = std::string(who) + (who.empty() ? "" : ": ") + text;
  if (affords(sizeof(Problem) + line.size())) {
    catalog_.problems.push_back({is_damage, std::move(line)});
  } else {
    // Refused lines are only counted, split by kind, for close_report.
    ++(is_damage ? left_out_damage_ : left_out_inconsistencies_);
  }
}

void VolumeWalk::damage(std::string_view who, const std::string& text) { report(true, who, text); }

void VolumeWalk::inconsistency(std::string_view who, const std::string& text) { report(false, who, text); }

void VolumeWalk::reconsider_last() {
  // Readable entries are always kept and never charged; only an unreadable one pays its cost, and
  // it is removed if that cost does not fit.
  if (catalog_.entries.back().readable || affords(entry_cost(catalog_.entries.back()))) return;
  catalog_.entries.pop_back();
  ++left_out_entries_;
}

void VolumeWalk::close_report() {
  if (!cut_) return;
  const std::string cut = "the report is cut at " + std::to_string(budget_) + " bytes: ";
  // Left-out entries are reported on the damage line, even when no damage line was dropped.
  if (left_out_damage_ != 0 || left_out_entries_ != 0) {
    catalog_.problems.push_back({true, cut + std::to_string(left_out_damage_) + " more damage problems are not listed, " +
                                           std::to_string(left_out_entries_) + " more damaged entries left out"});
  }
  if (left_out_inconsistencies_ != 0) {
    catalog_.problems.push_back(
        {false, cut + std::to_string(left_out_inconsistencies_) + " more inconsistencies are not listed"});
  }
}

}  // namespace pelnor::disk
