#include "disk/volume_walk.hpp"

#include <algorithm>

namespace pelnor::disk {

VolumeWalk::VolumeWalk(const std::uint8_t* blocks, std::size_t block_count, Catalog& catalog)
    : blocks_(blocks),
      image_blocks_(static_cast<std::uint32_t>(std::min<std::size_t>(block_count, kMaxBlocks))),
      catalog_(catalog),
      owners_{""} {}

void VolumeWalk::set_total(std::uint32_t total) {
  usable_ = std::min(total, image_blocks_);
  owner_of_.assign(usable_, 0);
}

std::uint32_t VolumeWalk::owner_id(std::string_view who) {
  if (owners_.back() != who) owners_.emplace_back(who);
  return static_cast<std::uint32_t>(owners_.size() - 1);
}

bool VolumeWalk::claim(std::uint16_t n, std::string_view who, std::string_view what) {
  const std::string label = std::string(what) + " " + std::to_string(n);
  if (n >= usable_) {
    damage(who, label + " lies past the end of the volume (" + std::to_string(usable_) + " blocks)");
    return false;
  }
  if (owner_of_[n] != 0) {
    const std::string& other = owners_[owner_of_[n]];
    damage(who, label + (other == who ? " is used twice by it" : " is already used by " + other));
    return false;
  }
  owner_of_[n] = owner_id(who);
  return true;
}

void VolumeWalk::damage(std::string_view who, const std::string& text) {
  catalog_.problems.push_back({true, std::string(who) + (who.empty() ? "" : ": ") + text});
}

void VolumeWalk::inconsistency(std::string_view who, const std::string& text) {
  catalog_.problems.push_back({false, std::string(who) + (who.empty() ? "" : ": ") + text});
}

}  // namespace pelnor::disk
