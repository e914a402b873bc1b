// The two orders in which a 5.25" disk's sectors are kept in an image file.
// A disk has 35 tracks of 16 sectors of 256 bytes; ProDOS reads it as
// 512-byte blocks, two sectors a block, eight blocks a track, and DOS 3.3 as
// track/sector pairs. A ProDOS-order image (.po) keeps the blocks one after
// another; a DOS-order image (.do, .dsk) keeps each track's sectors in DOS's
// own numbering, so that DOS sector s of track t is at byte 256 * (16t + s).
// Within a track the two orders differ only by which sector goes where:
// block k of a track is DOS sectors kBlockDosSectors[k] (first half, second
// half). SECTOR_ORDER.md beside this file works an example through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/bytes.hpp"
#include "fs/prodos/layout.hpp"

namespace pelnor::disk {

enum class SectorOrder : std::uint8_t { prodos, dos };

inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::size_t kSectorsPerTrack = 16;
inline constexpr std::size_t kTracks525 = 35;
inline constexpr std::size_t kTrackBytes = kSectorsPerTrack * kSectorSize;     // 4096
inline constexpr std::size_t kBlocksPerTrack = kTrackBytes / kBlockSize;       // 8
inline constexpr std::size_t kSectorsPerBlock = kBlockSize / kSectorSize;      // 2
inline constexpr std::size_t kDisk525Bytes = kTracks525 * kTrackBytes;         // 143,360
static_assert(kDisk525Bytes == std::size_t{kFloppy525Blocks} * kBlockSize, "a 140K disk is 280 blocks");

// Block k of a track: the DOS sectors holding its first and second half.
// Counting the track's 16 half-blocks j = 2k + half in ProDOS order, half j
// is DOS sector 15 - j, except that 0 and 15 stay where they are; the same
// rule takes DOS sectors back to half-blocks.
inline constexpr std::array<std::array<std::uint8_t, kSectorsPerBlock>, kBlocksPerTrack> kBlockDosSectors{{
    {0, 14}, {13, 12}, {11, 10}, {9, 8}, {7, 6}, {5, 4}, {3, 2}, {1, 15},
}};

// The DOS sector that holds half-block j (0-15) of a track, by the rule
// above; kBlockDosSectors is checked against it.
constexpr std::size_t dos_sector_of_half(std::size_t j) {
  return j == 0 || j == kSectorsPerTrack - 1 ? j : kSectorsPerTrack - 1 - j;
}

// Where a ProDOS block of a 140K disk lies: its track, and the DOS sectors
// of its two halves.
struct BlockSectors {
  std::size_t track = 0;
  std::array<std::uint8_t, kSectorsPerBlock> sectors{};
};

constexpr BlockSectors block_sectors(std::size_t block) {
  return {block / kBlocksPerTrack, kBlockDosSectors[block % kBlocksPerTrack]};
}

// The half-block (0-15 within its track) that holds DOS sector s.
constexpr std::size_t half_of_dos_sector(std::size_t sector) {
  std::size_t j = 0;
  while (dos_sector_of_half(j) != sector) ++j;  // the rule is its own inverse; a search reads plainer
  return j;
}

// The byte at which DOS sector `sector` of track `track` starts in an image
// of either order.
constexpr std::size_t sector_offset(SectorOrder order, std::size_t track, std::size_t sector) {
  const std::size_t within = order == SectorOrder::dos ? sector : half_of_dos_sector(sector);
  return kSectorSize * (kSectorsPerTrack * track + within);
}

// A whole image, `tracks` tracks of 4096 bytes, from one order to the other.
// Both take each half-block where the table says and give a new image of
// the same size.
Bytes dos_to_prodos_order(const std::uint8_t* dos_image, std::size_t tracks);
Bytes prodos_to_dos_order(const std::uint8_t* prodos_image, std::size_t tracks);

}  // namespace pelnor::disk
