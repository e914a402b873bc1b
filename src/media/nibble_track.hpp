// One track of a 5.25-inch 16-sector disk as its nibbles, decoded into its
// sectors: address fields (D5 AA 96, then volume, track, sector and their
// checksum in 4-and-4), data fields (D5 AA AD, 342 nibbles of 6-and-2 and
// a checksum). The nibbles come from a NIB track or are latched from a WOZ
// bit stream (latch_nibbles); either way the caller hands over a little
// more than one turn of the disk, so that a sector lying across the point
// where the track was cut is read whole. FORMAT.md holds the layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelnor::media {

inline constexpr std::size_t kTracks = 35;
inline constexpr std::size_t kSectors = 16;
inline constexpr std::size_t kSectorBytes = 256;
inline constexpr std::size_t kDataNibbles = 343;  // 342 of data and a checksum

using Sector = std::array<std::uint8_t, kSectorBytes>;

// 4-and-4: a byte as two nibbles (odd bits, then even bits, each ORed with $AA).
std::array<std::uint8_t, 2> encode_4and4(std::uint8_t value);
std::uint8_t decode_4and4(std::uint8_t odd, std::uint8_t even);

// The 6-bit value a disk nibble stands for in 6-and-2; none for a byte that
// is no such nibble.
std::optional<std::uint8_t> nibble_value(std::uint8_t nibble);
// The disk nibble of a 6-bit value.
std::uint8_t value_nibble(std::uint8_t value);

// Decodes a data field's 343 nibbles into `sector`; false when a nibble is
// none of the 64 or the checksum does not hold (`sector` is then not to be
// trusted).
bool decode_6and2(std::span<const std::uint8_t, kDataNibbles> nibbles, Sector& sector);
// The 343 nibbles of a data field holding `sector`: decode_6and2 undone.
std::array<std::uint8_t, kDataNibbles> encode_6and2(const Sector& sector);

// The bytes a disk controller latches from a bit stream (bits taken most
// significant first, `bit_count` of them in `bits`), going round
// `turns` times, so that what lies across the end of the stream is read.
std::vector<std::uint8_t> latch_nibbles(std::span<const std::uint8_t> bits, std::size_t bit_count,
                                        std::size_t turns = 2);

struct TrackRead {
  // Per physical sector (the number in its address field): read and its
  // checksum good; or its address found and its data field's checksum wrong.
  std::array<bool, kSectors> found{};
  std::array<bool, kSectors> bad_data{};
  std::array<Sector, kSectors> data{};
  std::size_t address_fields = 0;  // standard address fields whose checksum holds
  std::size_t other_track = 0;     // of those, the ones naming another track or a sector past 15
  bool thirteen_sector = false;    // D5 AA B5 met: the address mark of a 13-sector disk
};

// Reads the sectors of track `track` from `nibbles`: the first good copy of
// each sector wins.
TrackRead read_track(std::span<const std::uint8_t> nibbles, std::size_t track);

}  // namespace pelnor::media
