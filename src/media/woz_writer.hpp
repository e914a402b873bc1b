// Writing a WOZ 2 file: a 140K disk's sectors as the bit streams a drive
// would read from a disk DOS 3.3 or ProDOS formatted (self-sync gaps,
// volume 254 or a DOS 3.3 disk's own, physical sectors 0-15 in turn round each track, 6-and-2 data),
// or a 400K or 800K volume's blocks as a 3.5-inch disk the IIgs formatted
// (its GCR, 12 to 8 sectors a track by zone, 2:1 interleave), with INFO,
// TMAP and TRKS filled in and the CRC32 over them. What it makes
// is read back by this program's own reader and compared, sector by sector,
// before it is handed over: a file that would not read back is never
// written. FORMAT.md holds the choices.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelnor::media {

struct WozFile {
  std::vector<std::uint8_t> bytes;
  std::string problem;  // non-empty: no file, and why
};

// `dos_disk`: 143,360 bytes in DOS order (the order of a .dsk file).
// `volume` goes in every address field: 254, as ProDOS formats a disk, or
// a DOS 3.3 disk's own volume number, as INIT writes it there and in the
// VTOC alike.
inline constexpr std::uint8_t kFormatVolume = 254;
WozFile write_woz525(std::span<const std::uint8_t> dos_disk, std::uint8_t volume = kFormatVolume);

// `blocks`: 800 blocks of 512 bytes (one side) or 1600 (two), ProDOS order.
WozFile write_woz35(std::span<const std::uint8_t> blocks);

}  // namespace pelnor::media
