// A graphic row's 88 pixels gathered into one integer, pixel p in bit p, so
// that the hi-res outputs can take seven pixels at a time. In the record the
// leftmost pixel of a byte is its bit 7; hi-res bytes put it in bit 0, hence
// the bit reversal.
#pragma once

#include <array>
#include <cstdint>

#include "library/records.hpp"

namespace pelnor {

__extension__ using RowBits = unsigned __int128;  // 88 pixels, bits 88..127 clear

constexpr std::array<std::uint8_t, 256> make_reversed_bytes() {
  std::array<std::uint8_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed |= ((value >> bit) & 1) << (7 - bit);
    table[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> reversed_bytes = make_reversed_bytes();

// The ink of graphic row `row` (0..51): bit p set where pixel p has ink.
inline RowBits row_ink_bits(const GraphicRecord& record, int row) {
  const std::uint8_t* const bytes = record.data() + row * kGraphicRowBytes;
  std::uint64_t low = 0;   // pixels 0..63
  std::uint64_t high = 0;  // pixels 64..87
  for (int k = 0; k < 8; ++k) low |= std::uint64_t{reversed_bytes[bytes[k]]} << (8 * k);
  for (int k = 8; k < kGraphicRowBytes; ++k) high |= std::uint64_t{reversed_bytes[bytes[k]]} << (8 * (k - 8));
  return (RowBits{high} << 64) | low;
}

// Seven pixels from pixel 7 * group on, as the low bits of a byte.
inline std::uint8_t seven_pixels(RowBits bits, int group) {
  return static_cast<std::uint8_t>((bits >> (7 * group)) & 0x7F);
}

}  // namespace pelnor
