#include "fs/dos33/allocator.hpp"

#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

std::uint16_t SectorAllocator::track_map(unsigned track) const {
  const std::uint8_t* map = vtoc_ + vtoc::kBitmap + track * vtoc::kBitmapBytesPerTrack;
  return static_cast<std::uint16_t>(map[0] << 8 | map[1]);  // byte 0 sectors 15-8, byte 1 sectors 7-0
}

void SectorAllocator::set_track_map(unsigned track, std::uint16_t map) {
  std::uint8_t* bytes = vtoc_ + vtoc::kBitmap + track * vtoc::kBitmapBytesPerTrack;
  bytes[0] = static_cast<std::uint8_t>(map >> 8);
  bytes[1] = static_cast<std::uint8_t>(map);
}

// At most two sweeps of the 33 tracks other than 0 and 17: the second
// arrival at track 0 ends the search.
bool SectorAllocator::take_track() {
  int track = vtoc_[vtoc::kLastTrack];
  int direction = vtoc_[vtoc::kDirection] == vtoc::kBackward ? -1 : 1;
  bool turned_at_zero = false;
  for (;;) {
    track += direction;
    if (track <= 0) {
      if (turned_at_zero) return false;
      turned_at_zero = true;
      direction = 1;
      track = kCatalogTrack + 1;
    } else if (track >= kTracks) {
      direction = -1;
      track = kCatalogTrack - 1;
    }
    vtoc_[vtoc::kLastTrack] = static_cast<std::uint8_t>(track);
    vtoc_[vtoc::kDirection] = direction < 0 ? vtoc::kBackward : vtoc::kForward;
    const std::uint16_t free = track_map(static_cast<unsigned>(track));
    set_track_map(static_cast<unsigned>(track), 0);
    if (free != 0) {
      track_ = track;
      held_ = free;
      below_ = kSectorsPerTrack;
      return true;
    }
  }
}

bool SectorAllocator::allocate(TrackSector& out) {
  for (;;) {
    if (track_ < 0 && !take_track()) return false;
    while (--below_ >= 0) {
      const auto bit = static_cast<std::uint16_t>(1u << below_);
      if ((held_ & bit) == 0) continue;
      held_ = static_cast<std::uint16_t>(held_ & ~bit);
      out = {static_cast<std::uint8_t>(track_), static_cast<std::uint8_t>(below_)};
      return true;
    }
    track_ = -1;  // the track is used up: the next one
  }
}

void SectorAllocator::close_file() {
  if (track_ < 0) return;
  const auto track = static_cast<unsigned>(track_);
  set_track_map(track, static_cast<std::uint16_t>(track_map(track) | held_));
  track_ = -1;
  held_ = 0;
}

}  // namespace pelnor::disk::dos33
