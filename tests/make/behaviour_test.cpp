// What a user of pelnor-make sees of its pictures and names, checked through
// the program on real files: --dither floyd gives the Floyd-Steinberg pattern
// bit for bit, a picture of exactly the largest size is taken, the threshold's
// ends are accepted, a --name cut never splits a UTF-8 character, and equal
// graphics of a converted folder come back under their own names.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <filesystem>

#include "make/names.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void set_ink(Bytes& record, int x, int y) {
  record[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// A grey level decoded from sRGB to linear light, from the sRGB definition.
double linear(int level) {
  const double c = level / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Floyd and Steinberg's error diffusion as they published it, in whole
// numbers: a grey is linear light times 65535, rounded; every row left to
// right, top row first; a pixel below 32768 is ink (0), else paper (65535);
// what that leaves over goes 7/16 to the right, 3/16 below left, 5/16 below
// and 1/16 below right, each share cut towards zero, and what would fall
// outside the grid is lost.
std::vector<bool> floyd_steinberg(const std::vector<double>& linear_grey, int width, int height) {
  std::vector<long> grey;
  for (const double g : linear_grey) grey.push_back(std::lround(g * 65535));
  std::vector<bool> ink(grey.size());
  const auto at = [width](int x, int y) { return static_cast<std::size_t>(y * width + x); };
  const auto pass = [&](int x, int y, long share) {
    if (x >= 0 && x < width && y < height) grey[at(x, y)] += share;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const long value = grey[at(x, y)];
      ink[at(x, y)] = value < 32768;
      const long left_over = value - (value < 32768 ? 0 : 65535);
      pass(x + 1, y, left_over * 7 / 16);
      pass(x - 1, y + 1, left_over * 3 / 16);
      pass(x, y + 1, left_over * 5 / 16);
      pass(x + 1, y + 1, left_over * 1 / 16);
    }
  }
  return ink;
}

// The linear greys of a picture whose every pixel becomes a block of
// `wide` x `tall` graphic pixels.
std::vector<double> blocks_of(const TestPicture& picture, int wide, int tall) {
  std::vector<double> grey;
  for (int y = 0; y < picture.height * tall; ++y) {
    for (int x = 0; x < picture.width * wide; ++x) {
      grey.push_back(linear(picture.pixels[static_cast<std::size_t>(y / tall * picture.width + x / wide)]));
    }
  }
  return grey;
}

// The graphic of `grey` (width x height) dithered and placed at (x0, y0),
// the rest paper.
Bytes floyd_graphic(const std::vector<double>& grey, int width, int height, int x0, int y0) {
  const std::vector<bool> ink = floyd_steinberg(grey, width, height);
  Bytes record(kRecord, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (ink[static_cast<std::size_t>(y * width + x)]) set_ink(record, x0 + x, y0 + y);
    }
  }
  return record;
}

// Greys of every kind, spread over the picture without a pattern the eye
// would pick up; black and white among them.
TestPicture assorted_greys(int width, int height) {
  TestPicture picture = grey_picture(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x * 37 + y * 91 + x * y * 13) % 256);
    }
  }
  return picture;
}

TEST(MakeBehaviour, FloydGivesTheFloydSteinbergPatternBitForBit) {
  TestPicture board = grey_picture(176, 104, 0);
  for (int y = 0; y < 104; ++y) {
    for (int x = 0; x < 176; ++x) board.pixels[static_cast<std::size_t>(y * 176 + x)] = (x + y) % 2 ? 255 : 0;
  }
  struct Case {
    const char* what;
    TestPicture picture;
    const char* fit;
    std::vector<double> grey;  // the box's linear greys
    int width, height, x0, y0;  // the box
    const char* found;
  };
  const Case cases[] = {
      // 88 x 52 is taken pixel for pixel.
      {"a mid grey", grey_picture(88, 52, 180), "print", blocks_of(grey_picture(88, 52, 180), 1, 1), 88, 52, 0, 0,
       "taken pixel for pixel"},
      {"assorted greys", assorted_greys(88, 52), "print", blocks_of(assorted_greys(88, 52), 1, 1), 88, 52, 0, 0,
       "taken pixel for pixel"},
      // Printed, 20 x 26 square pixels need a box of 60 x 52 graphic pixels
      // (each 2 dots wide, 3 tall): every picture pixel is 3 x 2 of them.
      {"a small picture", assorted_greys(20, 26), "print", blocks_of(assorted_greys(20, 26), 3, 2), 60, 52, 14, 0,
       "fit print: 60 x 52 at (14, 0)"},
      // Each graphic pixel the mean of two black and two white: one half
      // exactly, which is paper.
      {"a checkerboard halved", board, "stretch", std::vector<double>(88 * 52, 0.5), 88, 52, 0, 0,
       "fit stretch: 88 x 52 at (0, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "grey.png", png_of(c.picture));
    const ProgramRun run = run_make(dir.path(), {"-o", "F", "--fit", c.fit, "--dither", "floyd", "grey.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, c.found)) << run.out;
    const Bytes expected = floyd_graphic(c.grey, c.width, c.height, c.x0, c.y0);
    EXPECT_EQ(read_file(dir / "F.DAT"), expected);
    // The test means something only if the pattern is no plain cut.
    EXPECT_GT(ink_count(expected), 88 * 52 / 8);
  }
}

// A grey PNM (P5) of width x height: left half black, right half white.
Bytes half_black_pnm(int width, int height) {
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes bytes(header.begin(), header.end());
  bytes.reserve(bytes.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    bytes.insert(bytes.end(), static_cast<std::size_t>(width / 2), 0);
    bytes.insert(bytes.end(), static_cast<std::size_t>(width - width / 2), 255);
  }
  return bytes;
}

TEST(MakeBehaviour, ALightDrawingGetsInkInEveryModeAndAGivenThresholdIsKept) {
  // A star of lines of level 220, two pixels wide, on white, 600 x 400: a
  // cut at 128 finds nothing in it, and a mean over a cell hardly a grey.
  TestPicture star = grey_picture(600, 400, 255);
  for (int spoke = 0; spoke < 12; ++spoke) {
    for (int r = 0; r < 190; ++r) {
      const double angle = spoke * std::numbers::pi / 6;
      const int x = int(300 + r * std::cos(angle)), y = int(200 + r * std::sin(angle));
      for (int d = 0; d < 2; ++d) star.pixels[static_cast<std::size_t>(y * 600 + x + d)] = 220;
    }
  }
  TempDir dir;
  write_file(dir / "star.png", png_of(star));
  const Bytes picture = read_file(dir / "star.png");
  for (const char* dither : {"auto", "pattern", "floyd", "atkinson", "none"}) {
    SCOPED_TRACE(dither);
    const ProgramRun run = run_make(dir.path(), {"-o", "S", "--overwrite", "--dither", dither, "star.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes graphic = read_file(dir / "S.DAT");
    // Ink along the spokes, not a blob: well under a fifth of the graphic.
    EXPECT_GT(ink_count(graphic), 100);
    EXPECT_LT(ink_count(graphic), 88 * 52 / 5);
    EXPECT_EQ(read_file(dir / "star.png"), picture);
  }
  const ProgramRun told = run_make(dir.path(), {"-o", "S", "--overwrite", "--dither", "none", "--threshold", "128", "star.png"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(ink_count(read_file(dir / "S.DAT")), 0);
}

TEST(MakeBehaviour, APictureOfAnySizeItsFileCanHoldIsTaken) {
  // A picture is decoded a row at a time, so any size is taken that its
  // file can hold: 1000000 pixels on a side, and past the 16384 x 2048 that
  // a decoder holding the whole picture once took.
  TempDir dir;
  write_file(dir / "larger.pgm", half_black_pnm(16386, 2049));
  write_file(dir / "widest.pgm", half_black_pnm(1000000, 1));
  const ProgramRun run = run_make(dir.path(), {"-o", "BIG", "--fit", "stretch", "--dither", "none", "larger.pgm", "widest.pgm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "larger.pgm: PNM picture, 16386 x 2049, fit stretch: 88 x 52 at (0, 0), 1 graphic\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "widest.pgm: PNM picture, 1000000 x 1, fit stretch")) << run.out;
  EXPECT_EQ(read_file(dir / "BIG.DAT"), concat({ink_rectangle(0, 0, 44, 52), ink_rectangle(0, 0, 44, 52)}));

  // Refused from the header alone: a side past 1000000, or more pixels
  // than 16 Mi and 16 Ki for each byte of the file.
  const auto header = [](const char* text) { return Bytes(text, text + std::string(text).size()); };
  write_file(dir / "wider.pgm", header("P5\n1000001 1\n255\n"));
  write_file(dir / "claims.pgm", header("P5\n100000 100000\n255\n"));
  write_file(dir / "tall.pgm", header("P5\n1 1000001\n255\n"));
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"wider.pgm", "wider.pgm: is 1000001 x 1 pixels, more than the largest picture read from a file of 17 bytes "
                    "(1000000 on a side, 17055744 pixels)\n"},
      {"claims.pgm", "claims.pgm: is 100000 x 100000 pixels, more than the largest picture read from a file of 21 bytes "
                     "(1000000 on a side, 17121280 pixels)\n"},
      {"tall.pgm", "tall.pgm: is 1 x 1000001 pixels, more than the largest picture read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = snapshot_tree(dir.path());
    const ProgramRun refused = run_make(dir.path(), {"-o", "NOT", c.name});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, c.message)) << refused.err;
    EXPECT_TRUE(snapshot_tree(dir.path()) == before);
  }
}

TEST(MakeBehaviour, TheThresholdTakesBothEndsAndNothingPast) {
  // Column x at level 255 - x: the threshold N makes ink of the columns
  // whose level is below N.
  TestPicture levels = grey_picture(88, 52, 0);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) levels.pixels[static_cast<std::size_t>(y * 88 + x)] = static_cast<std::uint8_t>(255 - x);
  }
  TempDir dir;
  write_file(dir / "levels.png", png_of(levels));
  struct Case {
    const char* threshold;
    int first_ink;  // ink from this column on
  };
  for (const Case& c : {Case{"255", 1}, Case{"254", 2}, Case{"0", 88}, Case{"1", 88}, Case{"200", 56}}) {
    SCOPED_TRACE(c.threshold);
    const ProgramRun run = run_make(dir.path(), {"-o", "T", "--dither", "none", "--threshold", c.threshold, "levels.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "T.DAT"), ink_rectangle(c.first_ink, 0, 88, 52));
  }
  for (const char* wrong : {"256", "999", "-1", "1000", ""}) {
    SCOPED_TRACE(wrong);
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "T", "--dither", "none", "--threshold", wrong, "levels.png"});
    EXPECT_EQ(run.status, 2);  // a wrong command line
    EXPECT_TRUE(contains(run.err, "pelnor-make: --threshold takes a whole number from 0 to 255, not \"" + std::string(wrong) +
                                      "\"\nUsage: pelnor-make -o LIB"))
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(snapshot_tree(dir.path()) == before);
  }
}

// Names longer than a record's 15 bytes, and what of each is kept.
struct NameCut {
  std::string name;
  std::string kept;  // the name record's bytes
  bool cut;
};
std::vector<NameCut> utf8_name_cuts() {
  // é is C3 A9, € E2 82 AC, 😀 F0 9F 98 80.
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
  return {
      {"fourteen bytes" + e_acute, "fourteen bytes", true},  // byte 15 is é's second
      {"Caf" + e_acute + " cr" + e_acute + "me br" + e_acute + "l" + e_acute + "e",
       "Caf" + e_acute + " cr" + e_acute + "me br", true},  // é at bytes 15-16
      {"13 bytes here" + euro, "13 bytes here", true},             // € at bytes 13-15
      {"14 bytes here." + euro, "14 bytes here.", true},           // € at bytes 14-16
      {"12 bytes her" + smile, "12 bytes her", true},              // 😀 at bytes 12-15
      {"11 bytes he" + smile + "!", "11 bytes he" + smile, true},  // 😀 ends at byte 14
      {"11 bytes he" + smile, "11 bytes he" + smile, false},       // 15 bytes: whole
      {"price: 12 " + euro + euro, "price: 12 " + euro, true},
  };
}

TEST(MakeBehaviour, ANameCutTo15BytesNeverEndsInsideAUtf8Character) {
  for (const NameCut& c : utf8_name_cuts()) {
    SCOPED_TRACE(c.kept);
    const make::FittedName fitted = make::fit_name(c.name);
    EXPECT_EQ(fitted.name, c.kept);
    EXPECT_EQ(fitted.cut, c.cut);
  }
}

#ifndef _WIN32  // Windows hands a program its arguments in its code page, which has no character for some UTF-8 bytes
TEST(MakeBehaviour, ANameGivenInUtf8IsCutOnACharacterBoundaryAndSaidSo) {
  const auto shown = [](const std::string& text) {  // every byte outside $20-$7E as \xNN
    std::string out;
    for (const char ch : text) {
      const auto byte = static_cast<unsigned char>(ch);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += byte >= 0x20 && byte <= 0x7E ? std::string(1, ch) : std::string(hex);
    }
    return out;
  };
  for (const NameCut& c : utf8_name_cuts()) {
    SCOPED_TRACE(c.kept);
    TempDir dir;
    write_file(dir / "pic.png", png_of(grey_picture(4, 4, 0)));
    const ProgramRun run = run_make(dir.path(), {"-o", "N", "--name", c.name, "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "N.NAM"), name_record(c.kept));
    const std::string said = "pic.png: name \"" + shown(c.name) + "\" cut to 15 bytes: \"" + shown(c.kept) + "\"\n";
    EXPECT_EQ(contains(run.out, said), c.cut) << run.out;
    EXPECT_EQ(contains(run.out, "cut to"), c.cut) << run.out;
  }
}
#endif

TEST(MakeBehaviour, EqualGraphicsOfAConvertedFolderComeBackUnderTheirOwnNames) {
  // Three graphics alike under two names, and one apart: each picture copy
  // names one graphic, in name order, and a name given twice serves twice.
  const Bytes same = random_record(7), other = random_record(8);
  struct Case {
    const char* what;
    std::vector<Bytes> graphics;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"two alike, two names", {same, same}, {"APPLE", "PEAR"}},
      {"alike around another", {same, other, same, same}, {"APPLE", "PLUM", "PEAR", "QUINCE"}},
      {"one name twice", {same, same, other}, {"APPLE", "APPLE", "PLUM"}},
      {"across two sheets", {other, other, other, other, other, other, other, other, other, same, same},
       {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_library(dir / "LIB", c.graphics, c.names);
    ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "LIB"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, std::to_string(c.graphics.size()) + " graphics (" + std::to_string(c.graphics.size()) +
                                      " named from picture copies)"))
        << run.out;
    EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(c.graphics));
    std::vector<Bytes> names;
    for (const std::string& name : c.names) names.push_back(name_record(name));
    EXPECT_EQ(read_file(dir / "BACK.NAM"), concat(names));
  }
}

}  // namespace
}  // namespace pelnor::testing
