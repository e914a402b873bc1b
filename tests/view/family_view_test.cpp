// pelnor-view's drawings of the family's other clip-art files, built here
// from known graphics: a .POG and an .SHP of 88 x 52 graphics give the very
// contact sheet their graphics give as a .DAT (labelled from the .PNM and
// .SDR); a smaller PrintMaster graphic is drawn centred in its cell; a Print
// Shop GS colour graphic is drawn in its eight colours; damage is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/graphics.hpp"
#include "support/run_program.hpp"
#include "view/png_reader.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

ProgramRun run_view(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_VIEW_EXE, dir, args);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes names_of(const std::vector<std::string>& names) {
  std::vector<Bytes> records;
  for (const std::string& name : names) records.push_back(name_record(name));
  return concat(records);
}

Bytes pog_of(const std::vector<Bytes>& graphics, std::size_t count) {
  std::vector<Bytes> parts{Bytes{0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(count), 0}};
  parts.insert(parts.end(), graphics.begin(), graphics.end());
  return concat(parts);
}

Bytes shp_of(const Bytes& record) { return concat({Bytes{0x0B, 52, 88, 0}, record, Bytes{0}}); }

TEST(ViewFamily, APogAndAnShpAreDrawnAsTheDatOfTheirGraphics) {
  const std::vector<Bytes> graphics = random_library(10, 5);
  const std::vector<std::string> names{"rose", "tulip", "", "daisy"};
  TempDir dir;
  write_library(dir / "LIB", graphics, names);
  write_file(dir / "NEW.POG", pog_of(graphics, graphics.size()));
  write_file(dir / "NEW.pnm", names_of(names));
  std::vector<Bytes> segments;
  for (const Bytes& graphic : graphics) segments.push_back(shp_of(graphic));
  write_file(dir / "PM.SHP", concat(segments));
  write_file(dir / "PM.SDR", names_of(names));
  const ProgramRun run = run_view(dir.path(), {"--scale", "1", "LIB.DAT", "NEW.POG", "PM.SHP"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "NEW.POG: New Print Shop file, ")) << run.out;
  EXPECT_TRUE(contains(run.out, "PM.SHP: PrintMaster file, ")) << run.out;
  const GreyImage dat = read_png((dir / "LIB.DAT.png").string());
  ASSERT_TRUE(dat.ok);
  for (const char* drawn : {"NEW.POG.png", "PM.SHP.png"}) {
    SCOPED_TRACE(drawn);
    const GreyImage other = read_png((dir / drawn).string());
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(other.width, dat.width);
    EXPECT_EQ(other.pixels, dat.pixels);
  }
}

TEST(ViewFamily, ASmallPrintMasterGraphicIsDrawnCentredInItsCell) {
  // 8 x 2 pixels, all ink: its cell's ink is exactly pixels 40-47 of rows 25-26.
  TempDir dir;
  write_file(dir / "S.SHP", Bytes{0x0B, 2, 8, 0, 0xFF, 0xFF, 0});
  ASSERT_EQ(run_view(dir.path(), {"--scale", "1", "S.SHP"}).status, 0);
  const GreyImage image = read_png((dir / "S.SHP.png").string());
  ASSERT_TRUE(image.ok);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      const bool ink = x >= 40 && x < 48 && y >= 25 && y < 27;
      EXPECT_EQ(image.at(6 + x, 6 + y), ink ? 0 : 255) << x << ", " << y;
    }
  }
}

// A 572-byte graphic whose bytes happen to read as a PrintMaster file (0B,
// a height and a width, rows to the end) is a graphic, as pelnor-make
// takes it: drawn as its record, not as another picture.
TEST(ViewFamily, AGraphicThatReadsAsAPrintMasterFileIsAGraphic) {
  TempDir dir;
  Bytes record(572, 0);
  record[0] = 0x0B, record[1] = 0x51, record[2] = 0x31;  // 0B, 81 rows of 49 pixels: 567 bytes after the header
  write_file(dir / "ROCKET", record);
  const ProgramRun run = run_view(dir.path(), {"-v", "--scale", "1", "ROCKET"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out + run.err, "ROCKET: graphic")) << run.out << run.err;
  const GreyImage image = read_png((dir / "ROCKET.png").string());
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 88);
  EXPECT_EQ(image.height, 52);
}

TEST(ViewFamily, APrintShopGsColourGraphicIsDrawnInItsEightColours) {
  const Bytes planes = concat({random_record(1), random_record(2), random_record(3)});
  // The colours by the inks laid down (yellow, magenta, cyan), as on paper.
  const std::uint8_t colours[8][3] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 255}, {255, 0, 0},
                                      {0, 255, 255},   {0, 255, 0},   {0, 0, 255},   {0, 0, 0}};
  TempDir dir;
  write_file(dir / "BALLOON#F8C323", planes);
  write_file(dir / "TREE", planes);
  write_file(dir / "._TREE", concat({Bytes{0, 5, 0x16, 7, 0, 2, 0, 0}, Bytes(16, 0), Bytes{0, 1},
                                     Bytes{0, 0, 0, 11, 0, 0, 0, 38, 0, 0, 0, 8}, Bytes{0, 0xC3, 0, 0xF8, 0, 0, 0xC3, 0x23}}));
  const ProgramRun run = run_view(dir.path(), {"--scale", "1", "BALLOON#F8C323", "TREE"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "BALLOON#F8C323: Print Shop GS colour graphic, 88 x 52 -> BALLOON#F8C323.png (88 x 52)\n"))
      << run.out;
  for (const char* drawn : {"BALLOON#F8C323.png", "TREE.png"}) {
    SCOPED_TRACE(drawn);
    const RgbImage image = read_rgb_png((dir / drawn).string());
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.colour_type, 2);
    ASSERT_EQ(image.width, 88);
    ASSERT_EQ(image.height, 52);
    int wrong = 0;
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 88; ++x) {
        int colour = 0;
        for (int plane = 0; plane < 3; ++plane) {
          const Bytes record(planes.begin() + plane * 572, planes.begin() + (plane + 1) * 572);
          if (ink_at(record, x, y)) colour |= 1 << plane;
        }
        if (!std::equal(colours[colour], colours[colour] + 3, image.at(x, y))) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ViewFamily, DamagedPogAndShpFilesAreRefusedAndNothingIsDrawn) {
  struct Case {
    const char* file;
    Bytes bytes;
    const char* message;
  };
  const Case cases[] = {
      {"CUT.POG", pog_of({random_record(9)}, 3),
       "CUT.POG: a damaged New Print Shop file: its header counts 3 graphics (1726 bytes), and the file is 582 "
       "bytes: graphics 2 to 3 are missing or cut short (graphic 1 is whole)"},
      {"BAD.SHP", concat({shp_of(random_record(8)), Bytes{0x0B, 0, 5, 0, 0}}),
       "BAD.SHP: a damaged PrintMaster file: graphic 2 at byte 577: it is 5 x 0 pixels: a graphic has none; "
       "graphic 1 is whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    write_file(dir / c.file, c.bytes);
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_view(dir.path(), {c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_EQ(snapshot_tree(dir.path()), before);
  }
}

}  // namespace
}  // namespace pelnor::testing
