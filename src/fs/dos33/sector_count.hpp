// How many sectors a file takes: one data sector per 256 stored bytes, and
// one track/sector list sector per 122 data sectors, at least one even for
// an empty file (DOS makes the list when the file is opened, before any data).
#pragma once

#include <cstddef>

#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

constexpr std::size_t data_sectors(std::size_t stored) { return (stored + kSectorSize - 1) / kSectorSize; }

constexpr std::size_t list_sectors(std::size_t stored) {
  const std::size_t data = data_sectors(stored);
  return data == 0 ? 1 : (data + tslist::kPairs - 1) / tslist::kPairs;
}

// What the catalog entry's sector count says: data and list sectors.
constexpr std::size_t file_sectors(std::size_t stored) { return data_sectors(stored) + list_sectors(stored); }

// The sectors a disk of ours offers its files: all but tracks 0 (the boot
// sector; DOS never allocates on track 0) and 17 (VTOC and catalog).
inline constexpr std::size_t kFreeSectors = kDiskSectors - 2 * std::size_t{kSectorsPerTrack};  // 560 - 32 = 528

static_assert(file_sectors(580) == 4);      // a picture copy as a B file: 3 data + 1 list
static_assert(file_sectors(0) == 1);        // the list alone
static_assert(file_sectors(122 * 256) == 123);
static_assert(file_sectors(122 * 256 + 1) == 125);  // 123 data sectors need a second list

}  // namespace pelnor::disk::dos33
