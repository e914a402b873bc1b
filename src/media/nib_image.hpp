// NIB files: a 5.25-inch disk's 35 tracks as the nibbles a controller
// latched, 6,656 a track (232,960 bytes), or 6,384 in a ".nb2" (223,440
// bytes). No header: told by the size and by what the bytes are (every
// latched nibble has its top bit set). FORMAT.md holds the layout.
#pragma once

#include <span>

#include "media/nibble_disk.hpp"

namespace pelnor::media {

inline constexpr std::size_t kNibTrack = 6656;
inline constexpr std::size_t kNb2Track = 6384;

bool is_nib_file(std::span<const std::uint8_t> file);
NibbleDisk read_nib(std::span<const std::uint8_t> file);

}  // namespace pelnor::media
