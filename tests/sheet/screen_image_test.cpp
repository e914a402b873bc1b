/*
 * Checks how graphics are laid on a screen sheet. row_offsets places 192 rows of 40 bytes in
 * interleaved screen memory, and clear_screen darkens every row byte. place_graphic draws a
 * graphic's 52 rows of 13 bytes into one of nine slots on a three by three grid, setting bits for
 * lit pixels. Drawing into slot 0 first clears the whole screen, so a sheet is drawn from slot 0
 * up; other slots only add lit pixels.
 */
#include "sheet/screen_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/graphics.hpp"
#include "support/records.hpp"

namespace pelnor {
namespace {

using testing::Bytes;

using testing::to_record;

std::map<std::uint8_t, int> byte_counts(const ScreenImage& screen) {
  std::map<std::uint8_t, int> counts;
  for (const std::uint8_t b : screen) ++counts[b];
  return counts;
}

TEST(RowOffsets, FollowTheHiResInterleave) {
  // Offset = 1024 × (y % 8) + 128 × (y / 8 % 8) + 40 × (y / 64), so row 159 gives 7168 + 384 + 80
  // = 7632.
  const std::pair<int, int> known[] = {{0, 0},     {1, 1024},  {2, 2048},  {7, 7168},
                                       {8, 128},   {15, 7296}, {16, 256},  {63, 8064},
                                       {64, 40},   {65, 1064}, {127, 8104}, {128, 80},
                                       {159, 7632}, {160, 592}, {191, 8144}};
  for (const auto& [y, offset] : known) EXPECT_EQ(row_offsets[y], offset) << "row " << y;
}

TEST(RowOffsets, CoverEveryRowByteExactlyOnceAndLeaveTheBlockTails) {
  std::array<int, kScreenImageSize> owners{};
  for (const int offset : row_offsets) {
    for (int c = 0; c < kScreenRowBytes; ++c) ++owners[offset + c];
  }
  for (std::size_t i = 0; i < kScreenImageSize; ++i) {
    // Three rows of 40 bytes fill 120 of each 128-byte block, leaving the block's last 8 bytes to
    // no row.
    EXPECT_EQ(owners[i], i % 128 >= 120 ? 0 : 1) << "offset " << i;
  }
}

TEST(ClearScreen, DarkensEveryRowByteAndZeroesTheRest) {
  ScreenImage screen;
  screen.fill(0x5A);
  clear_screen(screen);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    EXPECT_EQ(screen[i], i % 128 >= 120 ? 0x00 : 0x80) << "offset " << i;
  }
}

struct PixelCase {
  int slot, px, r;
  std::size_t record_byte;
  std::uint8_t mask;
  std::size_t screen_byte;
  int bit;
};

TEST(PlaceGraphic, SinglePixelsLandWhereTheSlotTableSays) {
  // Slots start at byte columns 0, 13 and 26 and rows 0, 54 and 108. Slot 4 pixel 0 is on row 54,
  // at 6144 + 768 + 13 = 6925. Slot 8 pixel 87 of row 51 is on row 159, at 7632 + 26 + 12 = 7670,
  // bit 3.
  const PixelCase cases[] = {
      {0, 0, 0, 0, 0x80, 0, 0},      {0, 87, 51, 571, 0x01, 3852, 3},
      {0, 8, 1, 12, 0x80, 1025, 1},  {1, 6, 0, 0, 0x02, 13, 6},
      {1, 7, 0, 0, 0x01, 14, 0},     {4, 0, 0, 0, 0x80, 6925, 0},
      {8, 0, 0, 0, 0x80, 4802, 0},   {8, 87, 51, 571, 0x01, 7670, 3},
  };
  for (const PixelCase& c : cases) {
    // All ink but the one pixel: it alone is lit.
    GraphicRecord record;
    record.fill(0xFF);
    record[c.record_byte] = static_cast<std::uint8_t>(0xFF & ~c.mask);
    ScreenImage screen{};
    clear_screen(screen);
    place_graphic(screen, record, c.slot);
    ScreenImage cleared{};
    clear_screen(cleared);
    for (std::size_t i = 0; i < screen.size(); ++i) {
      const std::uint8_t expected =
          i == c.screen_byte ? static_cast<std::uint8_t>(0x80 | (1 << c.bit)) : cleared[i];
      ASSERT_EQ(screen[i], expected) << "slot " << c.slot << " pixel (" << c.px << ", " << c.r
                                     << ") at offset " << i;
    }
    EXPECT_EQ(pixel_byte_column(c.px, c.slot) + row_offsets[slot_positions[c.slot].y + c.r],
              static_cast<int>(c.screen_byte));
    EXPECT_EQ(pixel_bit(c.px, c.slot), c.bit);
  }
}

TEST(PlaceGraphic, BlankGraphicsGiveTheKnownByteCounts) {
  // A set of nine, and a set that ended after four graphics.
  struct Case { int slots, lit, last, dark, outside; };
  // Per row, a blank graphic lights 12 bytes of 0xFF and a last byte of 0x8F for pixels 84 to 87.
  // Nine slots give 52 × 12 × 9 = 5616 and 468. The rest of the 7680 row bytes stay 0x80, and 64
  // block tails of 8 bytes give 512 zeros.
  const Case cases[] = {{9, 5616, 468, 1596, 512}, {4, 2496, 208, 4976, 512}};
  for (const Case& c : cases) {
    const GraphicRecord blank{};
    ScreenImage screen{};
    for (int slot = 0; slot < c.slots; ++slot) place_graphic(screen, blank, slot);
    const auto counts = byte_counts(screen);
    EXPECT_EQ(counts.at(0xFF), c.lit) << c.slots << " slots";
    EXPECT_EQ(counts.at(0x8F), c.last) << c.slots << " slots";
    EXPECT_EQ(counts.at(0x80), c.dark) << c.slots << " slots";
    EXPECT_EQ(counts.at(0x00), c.outside) << c.slots << " slots";
    if (c.slots != 9) continue;
    for (int col = 0; col < 40; ++col) {
      // Column 39 lies past the three 13-byte slots.
      const std::uint8_t expected = col == 39 ? 0x80 : col % 13 == 12 ? 0x8F : 0xFF;
      EXPECT_EQ(screen[col], expected) << "row 0 byte " << col;
    }
  }
}

TEST(PlaceGraphic, AllInkLeavesTheSheetCleared) {
  GraphicRecord ink;
  ink.fill(0xFF);
  ScreenImage screen{}, cleared{};
  clear_screen(cleared);
  // The screen starts all zero, so only the clearing done with slot 0 can make it match.
  for (int slot = 0; slot < 9; ++slot) place_graphic(screen, ink, slot);
  EXPECT_EQ(screen, cleared);
}

TEST(PlaceGraphic, SlotZeroErasesEarlierSlots) {
  const GraphicRecord blank{};
  GraphicRecord other = to_record(testing::random_record(7));
  ScreenImage screen{};
  clear_screen(screen);
  for (int slot = 1; slot < 9; ++slot) place_graphic(screen, blank, slot);
  place_graphic(screen, other, 0);
  EXPECT_EQ(Bytes(screen.begin(), screen.end()), testing::model_sheet({Bytes(other.begin(), other.end())}));
}

TEST(PlaceGraphic, RedrawingASlotLightsTheUnionOfBothGraphics) {
  const Bytes a = testing::random_record(1), b = testing::random_record(2);
  Bytes both(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) both[i] = a[i] & b[i];  // lit where either lacks ink
  ScreenImage screen{};
  clear_screen(screen);
  place_graphic(screen, to_record(a), 5);
  // A second drawing in slot 5 adds lit bits to the first rather than replacing it.
  place_graphic(screen, to_record(b), 5);
  ScreenImage expected{};
  clear_screen(expected);
  place_graphic(expected, to_record(both), 5);
  EXPECT_EQ(screen, expected);
}

TEST(PlaceGraphic, MatchesThePixelModelForRandomGraphicsInEverySlot) {
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const auto graphics = testing::random_library(9, seed);
    ScreenImage screen{};
    for (int slot = 0; slot < 9; ++slot) place_graphic(screen, to_record(graphics[slot]), slot);
    ASSERT_EQ(Bytes(screen.begin(), screen.end()), testing::model_sheet(graphics)) << "seed " << seed;
  }
}

TEST(PlaceGraphic, SlotOutsideTheGridDrawsNothing) {
  const GraphicRecord blank{};
  ScreenImage screen{}, cleared{};
  clear_screen(screen);
  clear_screen(cleared);
  place_graphic(screen, blank, 9);
  place_graphic(screen, blank, -1);
  EXPECT_EQ(screen, cleared);
}

TEST(PixelPosition, OutOfRangeArgumentsAreReplacedByZero) {
  struct Case { int pixel, slot, column, bit; };
  // A pixel outside 0 to 87 or a slot outside 0 to 8 is taken as 0, so slot 9 with pixel 87 gives
  // column 12, bit 3.
  const Case cases[] = {
      {88, 0, 0, 0}, {87, 9, 12, 3}, {-1, 2, 26, 0}, {0, -1, 0, 0},
      {87, 2, 38, 3}, {6, 1, 13, 6}, {7, 1, 14, 0}, {1000, 8, 26, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_byte_column(c.pixel, c.slot), c.column) << c.pixel << ", " << c.slot;
    EXPECT_EQ(pixel_bit(c.pixel, c.slot), c.bit) << c.pixel << ", " << c.slot;
  }
}

}  // namespace
}  // namespace pelnor
