/*
 * Checks that build_picture_bitmap turns a graphic record into two size bytes, 13 and 52, then 52
 * rows of 13 bytes. Each byte holds seven pixels in bits 0 to 6, and bit 7 is always set. A set
 * record bit is ink and clears its pixel bit, and the three bits past pixel 87 in a row's last
 * byte stay set.
 */
#include "picture/picture_bitmap.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/graphics.hpp"
#include "support/records.hpp"

namespace pelnor {
namespace {

using testing::Bytes;

Bytes bitmap_of(const Bytes& source) {
  const GraphicRecord record = testing::to_record(source);
  PictureBitmap bitmap;
  bitmap.fill(0x3C);  // every byte must be rewritten
  build_picture_bitmap(bitmap, record);
  return Bytes(bitmap.begin(), bitmap.end());
}

Bytes with(Bytes record, std::size_t at, std::uint8_t value) {
  record[at] = value;
  return record;
}

TEST(BuildPictureBitmap, BlankAndFullGraphics) {
  const Bytes blank = bitmap_of(testing::filled_record(0x00));
  EXPECT_EQ(blank[0], 0x0D);
  EXPECT_EQ(blank[1], 0x34);
  EXPECT_TRUE(std::all_of(blank.begin() + 2, blank.end(), [](auto b) { return b == 0xFF; }));

  const Bytes full = bitmap_of(testing::filled_record(0xFF));
  for (int row = 0; row < 52; ++row) {
    for (int c = 0; c < 13; ++c) {
      // Full ink leaves only bit 7, which is 0x80. The last byte also keeps bits 4 to 6 for the
      // pixels past 87, so 0x80 | 0x70 = 0xF0.
      EXPECT_EQ(full[2 + 13 * row + c], c == 12 ? 0xF0 : 0x80) << row << ", " << c;
    }
  }
}

TEST(BuildPictureBitmap, SinglePixelsLandInTheirBits) {
  struct Case { std::size_t record_byte; std::uint8_t value; std::size_t bitmap_byte; std::uint8_t expected; };
  // A row is 11 record bytes holding 88 pixels, with record bit 7 first. Record byte 10 bit 0 is
  // pixel 87, which lands in bitmap byte 87 / 7 = 12 at bit 87 % 7 = 3. Record byte 561 = 51 × 11
  // starts the bottom row, at bitmap byte 2 + 13 × 51 = 665.
  const Case cases[] = {
      {0, 0x80, 2, 0xFE},    // top-left pixel
      {0, 0x02, 2, 0xBF},    // pixel 6: bit 6 of the first byte
      {0, 0x01, 3, 0xFE},    // pixel 7: bit 0 of the second byte
      {10, 0x01, 14, 0xF7},  // pixel 87: bit 3 of the row's last byte
      {561, 0x80, 665, 0xFE},  // leftmost pixel of the bottom row
  };
  for (const Case& c : cases) {
    const Bytes bitmap = bitmap_of(with(testing::filled_record(0), c.record_byte, c.value));
    for (std::size_t i = 2; i < bitmap.size(); ++i) {
      EXPECT_EQ(bitmap[i], i == c.bitmap_byte ? c.expected : 0xFF) << "record byte " << c.record_byte << " at " << i;
    }
  }
}

TEST(BuildPictureBitmap, EvenPixelInkGivesAlternatingBytes) {
  const Bytes bitmap = bitmap_of(testing::filled_record(0xAA));
  for (int row = 0; row < 52; ++row) {
    for (int c = 0; c < 13; ++c) {
      // Byte c starts at pixel 7c, so the parity of its inked pixels flips from byte to byte and
      // 0xAA and 0xD5 alternate. Byte 12 holds pixels 84 to 87 plus padding, giving 0x80 | 0x70 |
      // 0x0A = 0xFA.
      const std::uint8_t expected = c == 12 ? 0xFA : c % 2 == 0 ? 0xAA : 0xD5;
      EXPECT_EQ(bitmap[2 + 13 * row + c], expected) << row << ", " << c;
    }
  }
}

TEST(BuildPictureBitmap, MatchesThePixelModelForRandomGraphics) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    const Bytes record = testing::random_record(seed);
    const Bytes bitmap = bitmap_of(record);
    ASSERT_EQ(bitmap, testing::model_bitmap(record)) << "seed " << seed;
    for (int row = 0; row < 52; ++row) {
      const std::uint8_t last = bitmap[2 + 13 * row + 12];
      ASSERT_GE(last, 0xF0);
    }
    ASSERT_TRUE(std::all_of(bitmap.begin() + 2, bitmap.end(), [](auto b) { return (b & 0x80) != 0; }));
    ASSERT_EQ(bitmap_of(record), bitmap);  // building again gives the same bytes
  }
}

}  // namespace
}  // namespace pelnor
