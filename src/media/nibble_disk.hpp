// A 5.25-inch disk read from its nibbles (a NIB file or a WOZ file's bit
// streams) into the 560 sectors the ProDOS and DOS 3.3 readers walk, in DOS
// order (the order of a .dsk file); or a 3.5-inch disk (a WOZ file's) into
// its 800 or 1600 blocks in ProDOS order. A sector that cannot be read is
// zeros there and named in `damage`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "media/nibble_track.hpp"

namespace pelnor::media {

inline constexpr std::size_t kDiskBytes = kTracks * kSectors * kSectorBytes;  // 143,360

inline constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

struct SectorDamage {
  std::size_t track = 0;
  std::size_t sector = 0;  // the DOS 3.3 (logical) sector, as a .dsk file orders them
  // "track 17 sector 3 (physical sector 6): ...", or "track 17: ..." on
  // the first of a track none of whose sectors reads, empty on the others.
  std::string text;
  // A 3.5-inch disk's: the side, and the block the sector holds (its
  // sector is then the number in its address field); kNoBlock on a 5.25-inch disk.
  std::size_t side = 0;
  std::size_t block = kNoBlock;
};

struct NibbleDisk {
  std::string kind;     // "NIB", "WOZ 1", ...: what the file is
  std::string problem;  // non-empty: no disk is read, and why
  std::vector<std::uint8_t> sectors;  // kDiskBytes in DOS order; a 3.5-inch disk's blocks
  bool disk35 = false;                // a 3.5-inch disk: `sectors` holds its blocks in ProDOS order
  std::vector<SectorDamage> damage;
  std::vector<std::pair<std::string, std::string>> meta;  // a WOZ file's META, in its order
};

// The DOS 3.3 sector of a physical sector (the number an address field holds).
std::size_t logical_sector(std::size_t physical);

// Gathers the disk from its tracks' nibbles, `nibbles_of(t)` giving track
// t's (empty: the image holds no such track), asked for one track at a
// time, so that no more than one track's nibbles are held at once. Sets
// `problem` for a disk that is no standard 16-sector one, else `sectors`
// and `damage`.
using TrackNibbles = std::function<std::vector<std::uint8_t>(std::size_t track)>;
void assemble_disk(const TrackNibbles& nibbles_of, NibbleDisk& disk);

// The same for a 3.5-inch disk of `sides` sides (1: 400K, 2: 800K): its 80
// tracks of each side asked for in turn, their sectors put into blocks
// (track by track, side 0 then side 1, sector by sector), damage named by
// track, side and sector.
using TrackSideNibbles = std::function<std::vector<std::uint8_t>(std::size_t track, std::size_t side)>;
void assemble_disk35(const TrackSideNibbles& nibbles_of, std::size_t sides, NibbleDisk& disk);

// Whether `file` is a NIB or WOZ file, by its content, and the disk it holds.
bool is_nibble_image(std::span<const std::uint8_t> file);
NibbleDisk read_nibble_image(std::span<const std::uint8_t> file);

}  // namespace pelnor::media
