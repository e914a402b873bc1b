// The picture reader: each format told from its header, the size limits
// checked before anything is decoded, damaged files refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "make/picture_reader.hpp"
#include "make_support.hpp"

namespace pelnor::testing {
namespace {

template <std::size_t N>
Bytes text_bytes(const char (&text)[N]) {
  return Bytes(text, text + N - 1);  // every byte but the literal's closing NUL, NULs within kept
}

// The smallest BMP: a 2 x 1 picture, 24 bits, black then white.
Bytes small_bmp() {
  return {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,    // file header: size 62, pixels at 54
          40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // info header: 2 x 1, one plane, 24 bits
          0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 255, 255, 255, 0, 0};  // one row, padded to 8 bytes
}

TEST(MakePictureReader, ReadsEachFormatItsHeaderNames) {
  struct Case {
    const char* kind;
    Bytes bytes;
    int width, height;
  };
  const Case cases[] = {
      {"PNG", png_of(grey_picture(3, 2, 7)), 3, 2},
      {"PNM", text_bytes("P5\n2 1\n255\n\x00\xFF"), 2, 1},
      {"PNM", text_bytes("P6\n1 1\n255\n\x10\x20\x30"), 1, 1},
      {"BMP", small_bmp(), 2, 1},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,  // 1 x 1, two colours
               ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'},                        // one pixel, colour 0
       1, 1},
      {"JPEG", jpeg_of(grey_picture(17, 9, 200)), 17, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_STREQ(make::picture_kind(c.bytes.data(), c.bytes.size()), c.kind);
    const make::DecodedPicture picture = make::decode_picture(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(picture.problem, "");
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_NE(picture.pixels, nullptr);
  }
}

TEST(MakePictureReader, AGraphicOrTextIsNoPicture) {
  const Bytes graphic(572, 0x42);  // "BBBB...": begins as no picture does
  EXPECT_EQ(make::picture_kind(graphic.data(), graphic.size()), nullptr);
  Bytes bm(572, 0);
  bm[0] = 'B';
  bm[1] = 'M';  // "BM" and then nothing a header holds
  EXPECT_EQ(make::picture_kind(bm.data(), bm.size()), nullptr);
  EXPECT_STREQ(make::picture_magic(bm.data(), bm.size()), "BMP");
}

TEST(MakePictureReader, TooLargeIsRefusedFromTheHeaderAlone) {
  // Headers claiming pictures beyond the limits, with no pixels at all: a
  // side past 1000000, more pixels than 16 Mi and 16 Ki a byte of the file.
  const struct {
    Bytes bytes;
    const char* problem;
  } cases[] = {
      {text_bytes("P5\n1000001 1\n255\n"), "is 1000001 x 1 pixels, more than the largest picture read from a file of 17 "
                                             "bytes (1000000 on a side, 17055744 pixels)"},
      {text_bytes("P5\n5000 5000\n255\n"), "is 5000 x 5000 pixels, more than the largest picture read from a file of 17 "
                                           "bytes (1000000 on a side, 17055744 pixels)"},
      {text_bytes("P5\n100000 100000\n255\n"), "is 100000 x 100000 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
    const make::DecodedPicture picture = make::decode_picture(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(picture.problem.substr(0, std::string(c.problem).size()), c.problem);
    EXPECT_EQ(picture.pixels, nullptr);
    const make::PictureGraphic graphic = make::decode_graphic(c.bytes.data(), c.bytes.size(), {});
    EXPECT_EQ(graphic.problem, picture.problem);
  }
  // The same limits, smaller: a 100 x 100 PNG is refused, a 10 x 10 read.
  make::PictureLimits small;
  small.side = 64;
  small.held_pixels = 4096;
  const Bytes big = png_of(grey_picture(100, 100, 0));
  EXPECT_NE(make::decode_picture(big.data(), big.size(), small).problem, "");
  const Bytes fine = png_of(grey_picture(10, 10, 0));
  EXPECT_EQ(make::decode_picture(fine.data(), fine.size(), small).problem, "");
}

// Damaged headers are refused with the decoder's reason: a JPEG Huffman
// table of more than 256 codes, a PNM number of ten digits.
TEST(MakePictureReader, ADamagedHeaderIsRefusedWithTheDecodersReason) {
  const Bytes good = jpeg_of(grey_picture(8, 8, 100));
  ASSERT_EQ(make::decode_picture(good.data(), good.size()).problem, "");
  // SOI, then a DHT of one table whose 16 counts are 20 each: 320 codes.
  Bytes dht = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x53, 0x00};
  dht.insert(dht.end(), 16, 20);
  dht.resize(dht.size() + 320, 0);
  Bytes fill = dht;
  fill.insert(fill.begin(), 0xFF);  // a fill byte before SOI: still a JPEG to the decoder
  // The counts of a table read past its segment's end, as the decoder reads them.
  const Bytes past_end = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x04, 0x02, 0x00, 0xD8, 0xFF, 0xC4, 0x00, 0x27};
  const struct {
    const char* what;
    Bytes bytes;
    const char* problem;
  } cases[] = {
#ifdef _WIN32  // Windows' decoder gives its own reason
      {"a DHT of 320 codes", dht, "damaged JPEG: Windows' decoder fails to read its header"},
      {"a fill byte before SOI", fill, "damaged JPEG: Windows' decoder fails to read its header"},
#else
      {"a DHT of 320 codes", dht, "damaged JPEG: Bogus Huffman table definition"},
      {"a fill byte before SOI", fill, "damaged JPEG: Not a JPEG file: starts with 0xff 0xff"},
#endif
      {"counts past the segment", past_end, "damaged JPEG: "},
      {"a ten-digit width", text_bytes("P5\n1234567890 1\n255\n"), "damaged PNM: a number of its header has more than 9 digits"},
      {"no known beginning", text_bytes("hello"), "not a picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(make::picture_kind(c.bytes.data(), c.bytes.size()), nullptr);
    const make::DecodedPicture picture = make::decode_picture(c.bytes.data(), c.bytes.size());
    EXPECT_NE(picture.problem.find(c.problem), std::string::npos) << picture.problem;
  }
}

TEST(MakePictureReader, DamagedFilesAreRefusedWithAReason) {
  TestPicture noise = grey_picture(40, 30, 0);
  for (std::size_t i = 0; i < noise.pixels.size(); ++i) noise.pixels[i] = static_cast<std::uint8_t>(i * 37);
  const Bytes png = png_of(noise);
  const auto cut = [&](std::size_t size) { return Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(size)); };
  Bytes flipped = png;
  flipped[png.size() / 2] ^= 0x10;  // a bit of the pixel data
  const struct {
    const char* what;
    Bytes bytes;
    const char* problem;
  } cases[] = {
      {"header only", cut(12), "its header cannot be read"},
      {"cut in its data", cut(png.size() / 2), "truncated PNG: its IDAT chunk at byte 33 needs"},
      {"cut before IEND", cut(png.size() - 12), "truncated PNG: the file ends before its IEND chunk"},
      {"IEND cut short", cut(png.size() - 2), "truncated PNG: the file ends before its IEND chunk"},
      {"a bit flipped", flipped, "damaged PNG: its IDAT chunk at byte 33 fails its CRC check"},
      {"PNM short of pixels", text_bytes("P5\n2 2\n255\n\x01"), "truncated PNM: its pixels need 4 bytes, and the file has 1"},
      {"PNM with a comment, short", text_bytes("P6 # made by hand\n1 1 65535\n\x01\x02"), "need 6 bytes, and the file has 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const make::DecodedPicture picture = make::decode_picture(c.bytes.data(), c.bytes.size());
    EXPECT_NE(picture.problem.find(c.problem), std::string::npos) << picture.problem;
    EXPECT_EQ(picture.pixels, nullptr);
  }
}

}  // namespace
}  // namespace pelnor::testing
