// WOZ files (versions 1 and 2): a 5.25-inch disk's tracks as the bit
// streams a drive head read, with the chunks INFO (what disk), TMAP
// (quarter track to stream), TRKS (the streams) and META (text about the
// disk). Told by the 8 bytes they start with; the CRC32 after them, when
// not zero, must match every byte that follows. Every offset and length a
// file gives is checked against its size before it is used, and the 35
// tracks read are decoded once each, one at a time, whatever the TMAP
// points them at, so time and memory stay within a bound of the file's
// size. FORMAT.md holds the layout.
#pragma once

#include <cstdint>
#include <span>

#include "media/nibble_disk.hpp"

namespace pelnor::media {

inline constexpr std::size_t kWozHeader = 12;
inline constexpr std::size_t kWoz1Track = 6656;  // a WOZ 1 TRKS entry: 6,646 bytes of stream and 10 of fields
// The longest stream a 5.25-inch track is read from: a real one holds about
// 51,000 bits; more than eight times as many is no track.
inline constexpr std::uint32_t kMostTrackBits = 65536 * 8;

// The CRC32 a WOZ header holds (zlib's: reflected, polynomial $EDB88320).
std::uint32_t woz_crc32(std::span<const std::uint8_t> bytes);

bool is_woz_file(std::span<const std::uint8_t> file);
NibbleDisk read_woz(std::span<const std::uint8_t> file);

}  // namespace pelnor::media
