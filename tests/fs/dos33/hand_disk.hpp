// DOS 3.3 disks built by hand from the format's facts, not by this
// program's writer, for the reader's tests: a VTOC as DOS's INIT leaves it
// (catalog 17/15, release 3, 122 pairs, 35 tracks of 16 sectors of 256
// bytes, last track 17 forward), a catalog chained 17/15 down to 17/1, and
// files put in by place. The bitmap is kept in step by each helper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "fs/dos33/layout.hpp"

namespace pelnor::testing::dos33 {

using disk::Bytes;
using disk::dos33::TrackSector;

class HandDisk {
 public:
  // `dos_tracks`: tracks 0-2 marked used, as on a disk that boots DOS;
  // otherwise only track 0 and track 17 are.
  explicit HandDisk(bool dos_tracks = false);

  std::uint8_t* sector(TrackSector at);
  std::uint8_t* vtoc() { return sector({17, 0}); }
  // Catalog entry i (0-based) in the standard chain: sector 15 - i / 7.
  std::uint8_t* entry(std::size_t i);

  void mark_used(TrackSector at);
  void mark_free(TrackSector at);

  // An entry: name padded with $A0 and bit 7 set, the type byte as given.
  void put_entry(std::size_t i, const std::string& name, std::uint8_t type_byte, TrackSector list,
                 std::uint16_t sectors);
  // A T/S list sector holding `pairs` ({0,0} for holes), starting at file
  // sector `first`, chained to `next`; marked used.
  void put_list(TrackSector at, const std::vector<TrackSector>& pairs, TrackSector next = {},
                std::uint16_t first = 0);
  // A data sector holding `bytes` (at most 256; the rest zeros); marked used.
  void put_data(TrackSector at, const Bytes& bytes);

  // A whole file: entry i, its one list at `list`, its data sectors at
  // `data` in order, `stored` spread over them; sector count as DOS keeps it.
  void put_file(std::size_t i, const std::string& name, std::uint8_t type_byte, TrackSector list,
                const std::vector<TrackSector>& data, const Bytes& stored);

  Bytes image;
};

// Bytes 0, 1, 2, ... (mod 251, so sectors differ), `count` of them.
Bytes counting(std::size_t count, std::uint8_t start = 0);
// A B file's bytes as stored: address, length, data.
Bytes binary_stored(std::uint16_t address, const Bytes& data);

}  // namespace pelnor::testing::dos33
