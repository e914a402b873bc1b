/*
 * Checks make_picture_name, which rewrites a 16-byte name buffer in place. A record of "PIC", any
 * byte, a letter A to Y, a digit 1 to 9 and a byte below 0x21 as a signed byte becomes six
 * characters with a dot in byte 3. Any other record is filtered: letters are upper-cased, digits
 * kept and other nonzero bytes turned to dots, up to the first zero byte. The file also checks
 * which names are usable and how file names are cut.
 */
#include "picture/picture_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/graphics.hpp"

namespace pelnor {
namespace {

using testing::Bytes;
using testing::name_record;

// Zeroing byte 15 first caps every name at 15 characters.
std::string picture_name_of(const Bytes& record) {
  NameBuffer names{};
  std::copy(record.begin(), record.end(), names.begin());
  names[15] = 0;  // as the reader leaves it
  make_picture_name(names);
  return std::string(picture_name_view(names));
}

Bytes with(Bytes record, std::size_t at, std::uint8_t value) {
  record[at] = value;
  return record;
}

TEST(MakePictureName, GivesTheWorkedNames) {
  struct Case { Bytes record; std::string name; };
  // When a record misses the PIC form, its space padding survives as dots up to byte 14, leaving
  // nine of them after "PIC Z1".
  const std::string dots9(9, '.');
  const Case cases[] = {
      {name_record("PIC A1", ' '), "PIC.A1"},
      {name_record("PIC-B9"), "PIC.B9"},
      {with(name_record("PICxC5"), 3, 0), "PIC.C5"},
      {name_record("PICXI2", ' '), "PIC.I2"},
      {with(name_record("PIC A1", ' '), 6, 0xE9), "PIC.A1"},
      {name_record("PIC Z1", ' '), "PIC.Z1" + dots9},
      {name_record("PIC A0", ' '), "PIC.A0" + dots9},
      {name_record("PIC a1"), "PIC.A1"},
      {name_record("PIC a1", ' '), "PIC.A1" + dots9},
      {name_record("pic a1"), "PIC.A1"},
      {name_record("PIC A1X"), "PIC.A1X"},
      {name_record("PICTURE A"), "PICTURE.A"},
      {name_record("HAPPY BIRTHDAY", ' '), "HAPPY.BIRTHDAY."},
      {name_record("flower"), "FLOWER"},
      {name_record("flower", ' '), "FLOWER" + dots9},
      {name_record("Cat & Dog"), "CAT...DOG"},
      {name_record("2nd_place"), "2ND.PLACE"},
      {name_record("ROOM 9"), "ROOM.9"},  // digits 0 and 9 kept: the ends of the range
      {name_record("zone 0-9z"), "ZONE.0.9Z"},
      {with(name_record("cafx"), 3, 0xE9), "CAF."},
      {name_record("a/b\\c:d"), "A.B.C.D"},
      {with(name_record("PxIC A1"), 1, 0), "P"},
      {name_record("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNO"},
      {Bytes(16, ' '), std::string(15, '.')},
      {Bytes(16, 0), ""},
      {with(name_record("PIC A1!", ' '), 6, '!'), "PIC.A1." + std::string(8, '.')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_name_of(c.record), c.name) << "record starting " << std::string(c.record.begin(), c.record.begin() + 7);
  }
}

TEST(MakePictureName, PicFormHoldsExactlyAtItsBoundaries) {
  // Byte 4: 'A'..'Y'; byte 5: '1'..'9'; byte 6 as a signed byte below 0x21.
  // A record that misses the form goes through the filter and keeps bytes 7 on.
  struct Case { std::uint8_t b4, b5, b6; std::string name; };
  const std::string tail = ".QQQQQQQQ";
  // 0x80 and 0xFF are negative as signed bytes and so pass the byte-6 test, while 0x21 and 0x7F
  // fail it. '@' and ':' lie just outside A to Z and 0 to 9 and become dots.
  const Case cases[] = {
      {'A', '1', 0x00, "PIC.A1"},         {'Y', '9', 0x20, "PIC.Y9"},
      {'M', '5', 0x80, "PIC.M5"},         {'M', '5', 0xFF, "PIC.M5"},
      {'@', '1', 0x20, "PIC..1" + tail},  {'Z', '1', 0x20, "PIC.Z1" + tail},
      {'A', '0', 0x20, "PIC.A0" + tail},  {'A', ':', 0x20, "PIC.A." + tail},
      {'A', '1', 0x21, "PIC.A1" + tail},  {'A', '1', 0x7F, "PIC.A1" + tail},
      {'a', '1', 0x20, "PIC.A1" + tail},  {'A', '1', 'B', "PIC.A1BQQQQQQQQ"},
  };
  for (const Case& c : cases) {
    Bytes record = name_record("PIC", 'Q');  // bytes 7..14 'Q': never part of a PIC name
    record[3] = '#';
    record[4] = c.b4;
    record[5] = c.b5;
    record[6] = c.b6;
    EXPECT_EQ(picture_name_of(record), c.name) << int(c.b4) << " " << int(c.b5) << " " << int(c.b6);
  }
}

TEST(MakePictureName, HoldsOnlyLettersDigitsAndDotsAndNeverByteFifteen) {
  for (int value = 0; value < 256; ++value) {
    Bytes record(16, static_cast<std::uint8_t>(value));
    record[15] = 'Z';
    const std::string name = picture_name_of(record);
    EXPECT_LE(name.size(), 15U);
    // Any nonzero fill turns all 15 bytes into letters, digits or dots. Only a zero fill ends the
    // name at once.
    EXPECT_EQ(name.size(), value == 0 ? 0U : 15U) << value;
    for (const char c : name) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') << value;
    }
  }
}

TEST(IsUsablePictureName, RefusesTheEmptyAndTheDotNames) {
  EXPECT_FALSE(is_usable_picture_name(""));
  EXPECT_FALSE(is_usable_picture_name("."));
  EXPECT_FALSE(is_usable_picture_name(".."));
  EXPECT_TRUE(is_usable_picture_name("..."));
  EXPECT_TRUE(is_usable_picture_name("A"));
}

TEST(PictureFileName, CutsTheStemAfterElevenCharacters) {
  EXPECT_EQ(view_of(picture_file_name("PIC.A1", ".RAG")), "PIC.A1.RAG");
  // The stem keeps at most 11 characters before the extension, so the 15-letter name loses its
  // last four.
  EXPECT_EQ(view_of(picture_file_name("ABCDEFGHIJKLMNO", ".RAG")), "ABCDEFGHIJK.RAG");
  EXPECT_EQ(view_of(picture_file_name("ABCDEFGHIJK", ".RAX")), "ABCDEFGHIJK.RAX");
  EXPECT_EQ(view_of(picture_file_name("ABCDEFGHIJKL", ".RAX")), "ABCDEFGHIJK.RAX");
  EXPECT_EQ(view_of(picture_file_name("A", ".RAX")), "A.RAX");
}

}  // namespace
}  // namespace pelnor
