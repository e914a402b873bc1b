// One track side of a 3.5-inch disk as the IIgs (and the Macintosh) write
// it, decoded into its sectors: address fields (D5 AA 96, then track,
// sector, side, format and their checksum, one 6-bit nibble each, DE AA),
// data fields (D5 AA AD, the sector again, 699 nibbles holding 524 bytes
// (a 12-byte tag and the 512 bytes of a block) under three running
// checksums, four nibbles of those checksums, DE AA). The nibbles are
// latched from a WOZ bit stream, a little more than one turn of them, so
// that a sector across the stream's end is read whole. FORMAT.md holds the
// layout and a worked example.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelnor::media {

inline constexpr std::size_t kTracks35 = 80;
inline constexpr std::size_t kMostSectors35 = 12;
inline constexpr std::size_t kTag35 = 12;
inline constexpr std::size_t kBlockBytes35 = 512;
inline constexpr std::size_t kSector35 = 524;  // the tag and a block
inline constexpr std::size_t kData35Nibbles = 699;
inline constexpr std::size_t kCheck35Nibbles = 4;

using Sector35 = std::array<std::uint8_t, kSector35>;

// The sectors on track `track` (0-79): 12 on tracks 0-15, then one fewer
// each 16 tracks, 8 on tracks 64-79.
std::size_t sectors_on_track35(std::size_t track);
// The first block of track `track`, side `side`, on a disk of `sides` sides.
std::size_t first_block35(std::size_t track, std::size_t side, std::size_t sides);

// The 699 + 4 nibbles of a data field holding `sector`, and back: false
// when a nibble is none of the 64 or a checksum does not hold.
std::array<std::uint8_t, kData35Nibbles + kCheck35Nibbles> encode_gcr35(const Sector35& sector);
bool decode_gcr35(std::span<const std::uint8_t, kData35Nibbles + kCheck35Nibbles> nibbles, Sector35& sector);

struct Track35Read {
  std::array<bool, kMostSectors35> found{};
  std::array<bool, kMostSectors35> bad_data{};
  std::array<Sector35, kMostSectors35> data{};
  std::size_t address_fields = 0;  // address fields whose checksum holds
  std::size_t other_track = 0;     // of those, naming another track, side or a sector past the zone's
};

// Reads the sectors of `track`, `side` from `nibbles`: the first good copy
// of each sector wins.
Track35Read read_track35(std::span<const std::uint8_t> nibbles, std::size_t track, std::size_t side);

}  // namespace pelnor::media
