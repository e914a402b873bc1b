// Hi-res bytes, the one home of their rules. An Apple II hi-res byte shows
// seven pixels, the leftmost in bit 0 and the rightmost in bit 6; a set bit
// is a lit pixel. Bit 7 picks the colour group on a colour monitor and is
// always set in this system's outputs. Both hi-res outputs (the sheets and
// the .RAG bitmaps) are packed from a graphic row seven pixels at a time.
//
// A graphic row's 88 pixels are first gathered into two 64-bit halves,
// pixel p in bit p. In the record the leftmost pixel of a byte is its bit 7;
// hi-res bytes put it in bit 0, hence the bit reversal.
#pragma once

#include <array>
#include <cstdint>

#include "library/records.hpp"

namespace pelnor {

inline constexpr std::uint8_t kHiResBit7 = 0x80;  // 1xxxxxxx: no pixel, always set
inline constexpr std::uint8_t kPixelBits = 0x7F;  // x1111111: the seven pixels
inline constexpr int kPixelsPerHiResByte = 7;

// Pixels 0..63 in `low`, 64..87 in bits 0..23 of `high`; bits past 87 clear.
struct RowBits {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The 88 pixels of a graphic row, all set.
inline constexpr RowBits kGraphicRowPixels{~std::uint64_t{0},
                                           (std::uint64_t{1} << (kGraphicWidth - 64)) - 1};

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
  RowBits bits;
  for (int k = 0; k < 8; ++k) bits.low |= std::uint64_t{reversed_bytes[bytes[k]]} << (8 * k);
  for (int k = 8; k < kGraphicRowBytes; ++k) {
    bits.high |= std::uint64_t{reversed_bytes[bytes[k]]} << (8 * (k - 8));
  }
  return bits;
}

// The pixels of `bits` not set, within the graphic's 88.
inline RowBits unset_row_pixels(RowBits bits) {
  return RowBits{~bits.low & kGraphicRowPixels.low, ~bits.high & kGraphicRowPixels.high};
}

// Seven pixels from pixel 7 * group on (group 0..12), as the low bits of a byte.
inline std::uint8_t seven_pixels(RowBits bits, int group) {
  const int first = kPixelsPerHiResByte * group;
  std::uint64_t window;
  if (first >= 64) {
    window = bits.high >> (first - 64);
  } else if (first == 0) {
    window = bits.low;
  } else {
    window = (bits.low >> first) | (bits.high << (64 - first));
  }
  return static_cast<std::uint8_t>(window & kPixelBits);
}

}  // namespace pelnor
