#include "media/sector_order.hpp"

#include <cstring>

namespace pelnor::disk {

namespace {

constexpr bool table_follows_the_rule() {
  for (std::size_t k = 0; k < kBlocksPerTrack; ++k) {
    for (std::size_t half = 0; half < kSectorsPerBlock; ++half) {
      if (kBlockDosSectors[k][half] != dos_sector_of_half(kSectorsPerBlock * k + half)) return false;
    }
  }
  return true;
}
static_assert(table_follows_the_rule(), "block k of a track is DOS sectors 15 - 2k and 14 - 2k, 0 and 15 kept");
static_assert(sector_offset(SectorOrder::prodos, 17, 0) == 17 * kTrackBytes,
              "track 17 sector 0 starts block 136 in ProDOS order");
static_assert(sector_offset(SectorOrder::dos, 1, 13) == 256 * (16 * 1 + 13), "DOS order: 256 * (16t + s)");

enum class Direction : std::uint8_t { dos_to_prodos, prodos_to_dos };

Bytes reorder(const std::uint8_t* from, std::size_t tracks, Direction direction) {
  Bytes to(tracks * kTrackBytes);
  for (std::size_t block = 0; block < tracks * kBlocksPerTrack; ++block) {
    const BlockSectors where = block_sectors(block);
    for (std::size_t half = 0; half < kSectorsPerBlock; ++half) {
      const std::size_t prodos_at = block * kBlockSize + half * kSectorSize;
      const std::size_t dos_at = sector_offset(SectorOrder::dos, where.track, where.sectors[half]);
      if (direction == Direction::dos_to_prodos) {
        std::memcpy(to.data() + prodos_at, from + dos_at, kSectorSize);
      } else {
        std::memcpy(to.data() + dos_at, from + prodos_at, kSectorSize);
      }
    }
  }
  return to;
}

}  // namespace

Bytes dos_to_prodos_order(const std::uint8_t* dos_image, std::size_t tracks) {
  return reorder(dos_image, tracks, Direction::dos_to_prodos);
}

Bytes prodos_to_dos_order(const std::uint8_t* prodos_image, std::size_t tracks) {
  return reorder(prodos_image, tracks, Direction::prodos_to_dos);
}

}  // namespace pelnor::disk
