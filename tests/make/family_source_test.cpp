// The other clip-art files of the family as SOURCEs, each file built here
// from known graphics by its byte layout: New Print Shop (.POG and its .PNM
// names), PrintMaster (.SHP and its .SDR names) and Print Shop GS clip art
// (monochrome and colour) on a ProDOS image and as host files keeping their
// type in the name or in an AppleDouble file. Each becomes a library whose
// graphics equal the known ones; damaged files are refused, named, and
// leave every file as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/prodos/volume_writer.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes names_file(const std::vector<std::string>& names) {
  std::vector<Bytes> records;
  for (const std::string& name : names) records.push_back(name_record(name));
  return concat(records);
}

// A .POG: ten header bytes (the count little-endian in bytes 8 and 9), then
// the records.
Bytes pog_of(const std::vector<Bytes>& graphics, std::size_t count) {
  Bytes header{'P', 'O', 'G', 0, 0, 0, 0, 0, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  std::vector<Bytes> parts{header};
  parts.insert(parts.end(), graphics.begin(), graphics.end());
  return concat(parts);
}
Bytes pog_of(const std::vector<Bytes>& graphics) { return pog_of(graphics, graphics.size()); }

// A graphic of any size, ink where `ink(x, y)`.
struct Shape {
  int width;
  int height;
  std::vector<bool> ink;  // row by row
  bool at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
};
Shape shape_of(const Bytes& record) {
  Shape shape{88, 52, {}};
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) shape.ink.push_back(ink_at(record, x, y));
  }
  return shape;
}
Shape checkers(int width, int height, int cell) {
  Shape shape{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) shape.ink.push_back(((x / cell) + (y / cell)) % 2 == 0);
  }
  return shape;
}

// A .SHP graphic: 0B, height, width, a spare byte, the rows (leftmost pixel
// in bit 7), one byte after.
Bytes shp_segment(const Shape& shape) {
  Bytes bytes{0x0B, static_cast<std::uint8_t>(shape.height), static_cast<std::uint8_t>(shape.width), 0x00};
  const int row_bytes = (shape.width + 7) / 8;
  for (int y = 0; y < shape.height; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      std::uint8_t byte = 0;
      for (int bit = 0; bit < 8 && b * 8 + bit < shape.width; ++bit) {
        if (shape.at(b * 8 + bit, y)) byte |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      bytes.push_back(byte);
    }
  }
  bytes.push_back(0x00);
  return bytes;
}

TestPicture picture_of(const Shape& shape) {
  TestPicture picture = grey_picture(shape.width, shape.height, 255);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      if (shape.at(x, y)) picture.pixels[static_cast<std::size_t>(y * shape.width + x)] = 0;
    }
  }
  return picture;
}

// Print Shop GS colour: three planes of 572 bytes, yellow, magenta, cyan.
Bytes colour_planes(std::uint32_t seed) {
  return concat({random_record(seed), random_record(seed + 1), random_record(seed + 2)});
}
// Its pixels' colours by the inks laid down: bit 0 yellow, 1 magenta, 2 cyan.
int colour_at(const Bytes& planes, int x, int y) {
  int colour = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const Bytes record(planes.begin() + plane * 572, planes.begin() + (plane + 1) * 572);
    if (ink_at(record, x, y)) colour |= 1 << plane;
  }
  return colour;
}
// Cut at level 100: of the eight colours only blue (magenta and cyan,
// level 76 as sRGB luminance) and black are darker; red (127) and magenta
// (146) are lighter, as are yellow, cyan and green.
Bytes dark_of(const Bytes& planes) {
  Bytes record(572, 0);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      const int colour = colour_at(planes, x, y);
      if (colour == 6 || colour == 7) record[static_cast<std::size_t>(y * 11 + x / 8)] |= 0x80 >> (x % 8);
    }
  }
  return record;
}

struct TypedFile {
  std::string name;
  Bytes bytes;
  std::uint8_t type;
  std::uint16_t aux;
};

// A ProDOS volume holding the files in one folder, padded to its size.
Bytes prodos_image(const std::vector<TypedFile>& files) {
  disk::VolumePlan plan;
  plan.name = "GS";
  plan.total_blocks = 280;
  disk::PlannedDirectory dir{"CLIPS", {}, {}};
  for (const TypedFile& file : files) dir.files.push_back({file.name, &file.bytes, {file.type, file.aux}, {}, {}});
  plan.directories.push_back(dir);
  disk::BuildResult built = disk::build_volume(plan);
  EXPECT_TRUE(built.built) << built.problem;
  built.image.blocks.resize(std::size_t{280} * 512, 0);
  return built.image.blocks;
}

// An AppleDouble file keeping a ProDOS type: its ProDOS file information
// entry (id 11: access, type, auxiliary type), big-endian throughout.
Bytes apple_double(std::uint8_t type, std::uint16_t aux) {
  Bytes bytes{0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  bytes.resize(24, 0);
  bytes.insert(bytes.end(), {0x00, 0x01});        // one entry
  bytes.insert(bytes.end(), {0, 0, 0, 11, 0, 0, 0, 38, 0, 0, 0, 8});
  bytes.insert(bytes.end(), {0x00, 0xC3, 0x00, type, 0x00, 0x00, static_cast<std::uint8_t>(aux >> 8),
                             static_cast<std::uint8_t>(aux)});
  return bytes;
}

// ---------------------------------------------------------------------------

TEST(MakeFamily, APogWithItsPnmBecomesTheLibraryOfItsGraphics) {
  const std::vector<Bytes> graphics = random_library(12, 7);
  std::vector<std::string> names;
  for (std::size_t k = 0; k < graphics.size(); ++k) names.push_back(k == 4 ? "" : "Pog " + std::to_string(k));
  for (const char* pnm : {"ART.PNM", "ART.pnm"}) {
    SCOPED_TRACE(pnm);
    TempDir dir;
    write_file(dir / "ART.POG", pog_of(graphics));
    write_file(dir / pnm, names_file(names));
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "ART.POG"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "ART.POG: New Print Shop file, 12 graphics (11 named)\n")) << run.out;
    EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(graphics));
    EXPECT_EQ(read_file(dir / "BACK.NAM"), names_file(names));
    // The name file names its graphics file, as ART.NAM names ART.DAT.
    const ProgramRun by_names = run_make(dir.path(), {"-o", "AGAIN", pnm});
    ASSERT_EQ(by_names.status, 0) << by_names.err;
    EXPECT_TRUE(contains(by_names.out, std::string(pnm) + ": New Print Shop file, 12 graphics (11 named)\n"))
        << by_names.out;
    EXPECT_EQ(read_file(dir / "AGAIN.DAT"), concat(graphics));
  }
}

TEST(MakeFamily, ALibraryMadeFromAPogConvertsToTheSheetsOfTheDatOfItsGraphics) {
  const std::vector<Bytes> graphics = random_library(20, 31);
  TempDir dir;
  write_file(dir / "NEW.POG", pog_of(graphics));
  write_library(dir / "OLD", graphics, {});
  ASSERT_EQ(run_make(dir.path(), {"-o", "MADE", "NEW.POG"}).status, 0);
  ASSERT_EQ(run_pelnor(dir.path(), {"MADE"}).status, 0);
  ASSERT_EQ(run_pelnor(dir.path(), {"OLD"}).status, 0);
  const auto made = read_tree(dir / "MADE");
  EXPECT_EQ(made.size(), 3u);  // SET.A, SET.B, SET.C
  EXPECT_EQ(made, read_tree(dir / "OLD"));
}

TEST(MakeFamily, APogWithoutItsNamesAndOneWithBytesAfterItsGraphics) {
  const std::vector<Bytes> graphics = random_library(3, 2);
  TempDir dir;
  write_file(dir / "plain.pog", pog_of(graphics));
  Bytes longer = pog_of(graphics);
  longer.insert(longer.end(), 5, 0x1A);
  write_file(dir / "LONG.POG", longer);
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "plain.pog", "LONG.POG"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "plain.pog: New Print Shop file, 3 graphics (0 named)\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "LONG.POG: New Print Shop file, 3 graphics (0 named), 5 bytes after the last graphic left out\n"))
      << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat({concat(graphics), concat(graphics)}));
}

TEST(MakeFamily, AShpWithItsSdrBecomesTheLibraryOfItsGraphicsOtherSizesFittedAsPictures) {
  const Bytes first = random_record(40);
  const Bytes second = random_record(41);
  const Shape small = checkers(44, 26, 2);
  TempDir dir;
  write_file(dir / "PM.SHP", concat({shp_segment(shape_of(first)), shp_segment(small), shp_segment(shape_of(second))}));
  write_file(dir / "PM.SDR", names_file({"Rose", "Board", "Star"}));
  write_file(dir / "board.png", png_of(picture_of(small)));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "PM.SHP"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "PM.SHP: PrintMaster file, 3 graphics (3 named; 1 graphic of another size than 88 x 52 fitted)\n"))
      << run.out;
  const ProgramRun picture = run_make(dir.path(), {"-o", "PIC", "board.png"});
  ASSERT_EQ(picture.status, 0) << picture.err;
  const Bytes fitted = read_file(dir / "PIC.DAT");
  EXPECT_GT(ink_count(fitted), 0);
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat({first, fitted, second}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), names_file({"Rose", "Board", "Star"}));
}

TEST(MakeFamily, PrintShopGsClipArtOnAProdosImageMonochromeAndColour) {
  const Bytes mono = random_record(60);
  const Bytes colour = colour_planes(61);
  TempDir dir;
  write_file(dir / "GS.po", prodos_image({{"CLOWN", mono, 0xF8, 0xC313},
                                          {"BALLOON", colour, 0xF8, 0xC323},
                                          {"OTHER", colour, 0xF8, 0xC313},  // of the wrong size for its kind
                                          {"PLAIN", random_record(62), 0x06, 0x4800}}));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "--dither", "none", "--threshold", "100", "GS.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "GS.po: ProDOS volume /GS, 3 graphics: 3 clip-art files (2 of Print Shop GS) (1 other file passed over)\n"))
      << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat({mono, dark_of(colour), random_record(62)}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), names_file({"CLOWN", "BALLOON", "PLAIN"}));
}

TEST(MakeFamily, AColourGraphicOfPaperAndBlackComesThroughExactlyInEveryDither) {
  const Bytes ink = random_record(70);
  const Bytes planes = concat({ink, ink, ink});  // black where all three inks are, paper elsewhere
  TempDir dir;
  write_file(dir / "GS.po", prodos_image({{"INK", planes, 0xF8, 0xC323}}));
  for (const char* dither : {"auto", "pattern", "floyd", "atkinson", "none"}) {
    SCOPED_TRACE(dither);
    const ProgramRun run = run_make(dir.path(), {"-o", std::string("B") + dither, "--dither", dither, "GS.po"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / (std::string("B") + dither + ".DAT")), ink);
  }
}

TEST(MakeFamily, PrintShopGsHostFilesByTypedNameOrAppleDouble) {
  const Bytes mono = random_record(80);
  const Bytes colour = colour_planes(81);
  TempDir dir;
  fs::create_directory(dir / "gs");
  write_file(dir / "gs" / "CLOWN#F8C313", mono);
  write_file(dir / "gs" / "balloon#f8c323", colour);
  write_file(dir / "gs" / "TREE", colour);
  write_file(dir / "gs" / "._TREE", apple_double(0xF8, 0xC323));
  write_file(dir / "gs" / "WRONG#F8C323", mono);  // 572 bytes: an ordinary clip-art file
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "--dither", "none", "--threshold", "100", "gs"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "gs: folder, 4 clip-art files (1 other entry passed over)\n")) << run.out;
  // In byte order of the names: ._TREE (passed over), CLOWN#F8C313, TREE, WRONG#F8C323, balloon#f8c323.
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat({mono, dark_of(colour), mono, dark_of(colour)}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), names_file({"CLOWN", "TREE", "WRONG#F8C323", "balloon"}));
  // Named alone, as SOURCEs of their own.
  const ProgramRun alone = run_make(dir.path(), {"-o", "ONE", "--dither", "none", "--threshold", "100",
                                                 "gs/balloon#f8c323", "gs/TREE"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_TRUE(contains(alone.out, "gs/balloon#f8c323: Print Shop GS colour clip art, 1 graphic\n")) << alone.out;
  EXPECT_EQ(read_file(dir / "ONE.DAT"), concat({dark_of(colour), dark_of(colour)}));
  EXPECT_EQ(read_file(dir / "ONE.NAM"), names_file({"balloon", "TREE"}));
  auto after = snapshot_tree(dir.path());
  for (const char* made : {"BACK.DAT", "BACK.NAM", "ONE.DAT", "ONE.NAM"}) after.erase(made);
  EXPECT_EQ(after, before);
}

TEST(MakeFamily, AFolderTakesItsPogAndShpFilesWithTheirNames) {
  const std::vector<Bytes> graphics = random_library(2, 90);
  const Bytes shape = random_record(95);
  TempDir dir;
  fs::create_directory(dir / "pc");
  write_file(dir / "pc" / "A.POG", pog_of(graphics));
  write_file(dir / "pc" / "A.PNM", names_file({"one", "two"}));
  write_file(dir / "pc" / "B.SHP", shp_segment(shape_of(shape)));
  write_file(dir / "pc" / "B.SDR", names_file({"three"}));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "pc"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "pc: folder, 3 clip-art files (2 other entries passed over)\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat({graphics[0], graphics[1], shape}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), names_file({"one", "two", "three"}));
}

// Damaged files: each refused with what was lost named, status 1, nothing
// written, every file as it was.
TEST(MakeFamily, DamagedPogAndShpFilesAreRefusedNamingWhatIsLost) {
  const std::vector<Bytes> graphics = random_library(4, 3);
  const Bytes good = shp_segment(shape_of(random_record(5)));
  Bytes bad_mark = shp_segment(shape_of(random_record(6)));
  bad_mark[0] = 0x0C;
  Bytes zero_height = good;
  zero_height[1] = 0;
  Bytes cut = pog_of(graphics, 10);
  struct Case {
    const char* file;
    Bytes bytes;
    const char* message;
  };
  const Case cases[] = {
      {"CUT.POG", cut,
       "pelnor-make: CUT.POG: a damaged New Print Shop file: its header counts 10 graphics (5730 bytes), and the "
       "file is 2298 bytes: graphics 5 to 10 are missing or cut short (graphics 1 to 4 are whole)\n"},
      {"HALF.POG", Bytes(cut.begin(), cut.begin() + 10 + 300),
       "pelnor-make: HALF.POG: a damaged New Print Shop file: its header counts 10 graphics (5730 bytes), and the "
       "file is 310 bytes: graphics 1 to 10 are missing or cut short\n"},
      {"TINY.POG", Bytes{1, 2, 3},
       "pelnor-make: TINY.POG: is 3 bytes, shorter than the 10-byte header of a New Print Shop file\n"},
      {"MARK.SHP", concat({good, bad_mark}),
       "pelnor-make: MARK.SHP: a damaged PrintMaster file: graphic 2 at byte 577: it does not begin with 0B; "
       "graphic 1 is whole\n"},
      {"ZERO.SHP", concat({good, good, zero_height}),
       "pelnor-make: ZERO.SHP: a damaged PrintMaster file: graphic 3 at byte 1154: it is 88 x 0 pixels: a graphic "
       "has none; graphics 1 to 2 are whole\n"},
      {"LONG.SHP", Bytes{0x0B, 0xFF, 0xFF, 0x00, 0x55},
       "pelnor-make: LONG.SHP: a damaged PrintMaster file: graphic 1 at byte 0: it is 255 x 255 pixels (8165 "
       "bytes), and the file has 5 left; no graphic before it is whole\n"},
      {"HEAD.SHP", concat({good, Bytes{0x0B, 0x34}}),
       "pelnor-make: HEAD.SHP: a damaged PrintMaster file: graphic 2 at byte 577: its header is cut short (2 of 4 "
       "bytes); graphic 1 is whole\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    write_file(dir / c.file, c.bytes);
    write_library(dir / "KEEP", graphics, {"a", "b"});
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "KEEP.DAT", c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_TRUE(contains(run.err, "pelnor-make: nothing written")) << run.err;
    EXPECT_EQ(snapshot_tree(dir.path()), before);
  }
}

}  // namespace
}  // namespace pelnor::testing
