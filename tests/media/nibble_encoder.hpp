// The tests' own writer of nibble images: a DOS-order disk image's sectors
// as a NIB, NB2, WOZ 1 or WOZ 2 file, formatted as DOS 3.3 and ProDOS
// format a disk (self-sync gaps, volume 254, address and data fields), so
// that the readers meet what a real drive gives. Kept apart from the
// program's reader: it encodes, the reader decodes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelnor::testing {

using Nibbles = std::vector<std::uint8_t>;

// A data field's 343 nibbles for 256 bytes.
Nibbles encode_sector(const std::uint8_t* bytes);

// One formatted track: for each physical sector p, an address field for
// (volume, track, p) and a data field of DOS sector `logical(p)`'s bytes.
// `edit` may change a sector's nibbles (its address field and data field
// lie at the offsets given) before they are laid down.
struct SectorNibbles {
  std::size_t physical = 0;
  Nibbles address;  // D5 AA 96 ... DE AA EB
  Nibbles data;     // D5 AA AD ... DE AA EB
};
using SectorEdit = std::function<void(std::size_t track, SectorNibbles& sector)>;
Nibbles encode_track(const std::vector<std::uint8_t>& dos_disk, std::size_t track, const SectorEdit& edit = {});

enum class NibbleKind { nib, nb2, woz1, woz2 };
std::string kind_name(NibbleKind kind);  // "nib", "nb2", "woz1", "woz2"

// The disk (143,360 bytes in DOS order) as a file of `kind`.
std::vector<std::uint8_t> encode_disk(const std::vector<std::uint8_t>& dos_disk, NibbleKind kind,
                                      const SectorEdit& edit = {});

// A 3.5-inch disk's blocks (800: one side, 1600: two; ProDOS order) as a
// WOZ 2 file of disk type 2, formatted as the IIgs formats one: the IIgs'
// GCR address and data fields (a 12-byte tag of zeros before each block),
// 12 to 8 sectors a track by zone, 2:1 interleave. `edit` may change a
// sector's nibbles first (`physical` is then the sector number); with
// `tracks`, only the first so many tracks are in the file (the TMAP holds
// none past them), for a small fuzz seed.
using Sector35Edit = std::function<void(std::size_t track, std::size_t side, SectorNibbles& sector)>;
std::vector<std::uint8_t> encode_disk35(const std::vector<std::uint8_t>& blocks, const Sector35Edit& edit = {},
                                        std::size_t tracks = 80);

// A WOZ file's CRC32 set again after the test changed its bytes (or zero).
void set_woz_crc(std::vector<std::uint8_t>& woz, bool zero = false);

}  // namespace pelnor::testing
