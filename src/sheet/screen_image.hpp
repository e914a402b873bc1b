// The Apple II hi-res screen sheet: up to nine graphics in a 3 x 3 grid.
//
// A ScreenImage is the 8192-byte memory image of one hi-res page: 192 rows
// of 40 bytes, row y starting at row_offsets[y]. Each byte carries seven
// pixels, the leftmost in bit 0; a set bit is a lit pixel, and bit 7 of
// every row byte is set. The 8 bytes that end each 128-byte block belong to
// no row and stay 0. Layout and worked examples: FORMAT.md beside this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "library/records.hpp"
#include "sheet/hires_bytes.hpp"

namespace pelnor {

inline constexpr std::size_t kScreenImageSize = 8192;  // one hi-res page, $2000..$3FFF
inline constexpr int kScreenRows = 192;
inline constexpr int kScreenRowBytes = 40;  // 280 pixels / 7 per byte
inline constexpr int kPixelsPerScreenByte = kPixelsPerHiResByte;
using ScreenImage = std::array<std::uint8_t, kScreenImageSize>;

// The hi-res row interleave: rows y, y + 64 and y + 128 share a 128-byte
// block, and the blocks of consecutive rows lie 1024 bytes apart.
constexpr std::array<int, kScreenRows> make_row_offsets() {
  std::array<int, kScreenRows> offsets{};
  for (int y = 0; y < kScreenRows; ++y) {
    offsets[y] = (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40;
  }
  return offsets;
}
inline constexpr std::array<int, kScreenRows> row_offsets = make_row_offsets();

// Top-left corner of each slot, row by row: x in screen pixels (a multiple
// of 7, so a graphic starts in bit 0 of a byte), y in screen rows.
struct SlotPosition {
  int x;
  int y;
};
inline constexpr int kSlotCount = 9;
inline constexpr std::array<SlotPosition, kSlotCount> slot_positions{{
    {0, 0}, {91, 0}, {182, 0},       // 91 = 13 bytes * 7 pixels
    {0, 54}, {91, 54}, {182, 54},    // 54 = 52 rows + 2 dark rows
    {0, 108}, {91, 108}, {182, 108},
}};

// Every row byte 0x80 (all pixels dark), the bytes outside the rows 0.
void clear_screen(ScreenImage& screen);

// Where pixel column `pixel` (0..87) of a graphic in `slot` (0..8) lies: its
// byte column in the screen row and its bit. Out-of-range arguments are
// replaced by 0. The drawing below does not use these (it packs seven pixels
// at a time); they state the placement one pixel at a time, for readers,
// the viewer and the tests.
int pixel_byte_column(int pixel, int slot);
int pixel_bit(int pixel, int slot);

// Draws the graphic into the slot: lights the pixels where it has no ink.
// Slot 0 clears the sheet first. A slot outside 0..8 draws nothing.
void place_graphic(ScreenImage& screen, const GraphicRecord& record, int slot);

}  // namespace pelnor
