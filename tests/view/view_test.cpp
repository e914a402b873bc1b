// pelnor-view end to end: the PNGs it writes are read back with stb_image and
// compared pixel by pixel with the bytes they were made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "driver/conversion_support.hpp"
#include "view/png_reader.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

ProgramRun run_view(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_VIEW_EXE, dir, args);
}

int model_row_start(int y) { return (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40; }

class ViewTest : public ::testing::Test {
 protected:
  TempDir tmp_;
};

TEST_F(ViewTest, SheetPixelIsLitExactlyWhenItsBitIsSet) {
  Bytes sheet(8192);
  for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i] = static_cast<std::uint8_t>(i * 2654435761U >> 13);
  write_file(tmp_ / "SET.Q", sheet);
  for (const int scale : {1, 3}) {
    const ProgramRun r = run_view(tmp_.path(), {"--scale", std::to_string(scale), "SET.Q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SET.Q: sheet, 280 x 192 -> SET.Q.png (" + std::to_string(280 * scale) + " x " +
                         std::to_string(192 * scale) + ")\n");
    const GreyImage png = read_png((tmp_ / "SET.Q.png").string());
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 280 * scale);
    ASSERT_EQ(png.height, 192 * scale);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const int sx = x / scale, sy = y / scale;
        const bool lit = (sheet[static_cast<std::size_t>(model_row_start(sy) + sx / 7)] >> (sx % 7)) & 1;
        ASSERT_EQ(png.at(x, y), lit ? 255 : 0) << "(" << x << ", " << y << ") at scale " << scale;
      }
    }
  }
}

TEST_F(ViewTest, ConvertedSheetShowsEachGraphicWhereItsSlotIs) {
  const auto graphics = random_library(9, 12);
  write_file(tmp_ / "LIB.DAT", concat(graphics));
  ASSERT_EQ(run_pelnor(tmp_.path(), {"LIB"}).status, 0);
  ASSERT_EQ(run_view(tmp_.path(), {"--scale", "1", "LIB/SET.A"}).status, 0);
  const GreyImage png = read_png((tmp_ / "LIB" / "SET.A.png").string());
  ASSERT_TRUE(png.ok);
  for (int slot = 0; slot < 9; ++slot) {
    const int left = (slot % 3) * 91, top = (slot / 3) * 54;
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 88; ++x) {
        ASSERT_EQ(png.at(left + x, top + y), ink_at(graphics[slot], x, y) ? 0 : 255) << slot << ": " << x << ", " << y;
      }
    }
    for (int y = 0; y < 52; ++y) ASSERT_EQ(png.at(left + 88, top + y), 0);  // the dark gap
  }
}

TEST_F(ViewTest, CodedAndPlainBitmapsGiveTheSamePicture) {
  const auto graphics = random_library(4, 3);
  write_file(tmp_ / "LIB.DAT", concat(graphics));
  write_file(tmp_ / "LIB.NAM", name_file({"a", "b", "c", "d"}));
  ASSERT_EQ(run_pelnor(tmp_.path(), {"LIB"}).status, 0);
  for (std::size_t n = 0; n < graphics.size(); ++n) {
    const std::string stem = std::string("LIB/") + static_cast<char>('A' + n);
    const ProgramRun r = run_view(tmp_.path(), {stem + ".RAG", stem + ".RAX", stem});
    ASSERT_EQ(r.status, 0) << r.err;
    const GreyImage rag = read_png((tmp_ / (stem + ".RAG.png")).string());
    const GreyImage rax = read_png((tmp_ / (stem + ".RAX.png")).string());
    const GreyImage copy = read_png((tmp_ / (stem + ".png")).string());
    ASSERT_TRUE(rag.ok && rax.ok && copy.ok);
    EXPECT_EQ(rag.width, 182);
    EXPECT_EQ(rag.height, 104);
    EXPECT_EQ(rag.pixels, rax.pixels);
    ASSERT_EQ(copy.width, 176);
    for (int y = 0; y < 104; ++y) {
      for (int x = 0; x < 182; ++x) {
        const bool lit = x / 2 >= 88 || !ink_at(graphics[n], x / 2, y / 2);
        ASSERT_EQ(rag.at(x, y), lit ? 255 : 0);
        if (x < 176) {
          ASSERT_EQ(copy.at(x, y), ink_at(graphics[n], x / 2, y / 2) ? 0 : 255);
        }
      }
    }
  }
}

TEST_F(ViewTest, LibraryBecomesANumberedContactSheet) {
  const auto graphics = random_library(10, 5);
  Bytes data = concat(graphics);
  data.insert(data.end(), 100, 0x55);  // a trailing fragment
  write_file(tmp_ / "LIB.DAT", data);
  write_file(tmp_ / "LIB.NAM", name_file({"first"}));
  const ProgramRun r = run_view(tmp_.path(), {"--scale", "1", "-o", ".", "LIB.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("LIB.DAT: a trailing fragment of 100 bytes is not drawn"), std::string::npos) << r.out;
  const GreyImage png = read_png((tmp_ / "LIB.DAT.png").string());
  ASSERT_TRUE(png.ok);
  // Eight graphics a row, each in a cell of 94 x 67 pixels after a margin of 6.
  for (std::size_t n = 0; n < graphics.size(); ++n) {
    const int left = 6 + static_cast<int>(n % 8) * 94, top = 6 + static_cast<int>(n / 8) * 67;
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 88; ++x) {
        ASSERT_EQ(png.at(left + x, top + y), ink_at(graphics[n], x, y) ? 0 : 255) << n;
      }
    }
    bool label = false;  // some black text under each graphic
    for (int y = top + 53; y < top + 60; ++y) {
      for (int x = left; x < left + 20; ++x) label = label || png.at(x, y) == 0;
    }
    EXPECT_TRUE(label) << n;
  }
}

TEST_F(ViewTest, BadInputsAreRefusedAndTheOthersStillRendered) {
  write_file(tmp_ / "SET.A", Bytes(8192, 0x81));
  write_file(tmp_ / "ODD", Bytes(100, 0));
  write_file(tmp_ / "SHORT.RAG", Bytes{13, 52, 0xFF});
  write_file(tmp_ / "CUT.RAX", Bytes{13, 52, 0xFF, 0xFF, 0xC3});
  write_file(tmp_ / "ZERO.RAX", Bytes{13, 52, 0xC0, 0xFF});
  fs::create_directory(tmp_ / "FOLDER.DAT");
  const ProgramRun r =
      run_view(tmp_.path(), {"ODD", "SHORT.RAG", "CUT.RAX", "SET.A", "ZERO.RAX", "MISSING", "FOLDER.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pelnor-view: ODD: not a file of a known kind"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pelnor-view: SHORT.RAG: not a hi-res bitmap"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pelnor-view: CUT.RAX: damaged: the code ends in a count byte"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pelnor-view: ZERO.RAX: damaged: the code holds a count byte of 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pelnor-view: MISSING: cannot be read"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pelnor-view: FOLDER.DAT: is a directory"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(tmp_ / "SET.A.png"));
  for (const char* bad : {"ODD.png", "SHORT.RAG.png", "CUT.RAX.png", "ZERO.RAX.png", "MISSING.png", "FOLDER.DAT.png"}) {
    EXPECT_FALSE(fs::exists(tmp_ / bad)) << bad;
  }
}

// 1400 graphics make a contact sheet of 758 x 11731 pixels; at scale 8 that
// is more than one PNG may hold, and refused before anything is drawn.
TEST_F(ViewTest, APictureTooLargeToWriteIsRefused) {
  write_file(tmp_ / "BIG.DAT", concat(random_library(1400, 7)));
  const ProgramRun big = run_view(tmp_.path(), {"--scale", "8", "BIG.DAT"});
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.err, "pelnor-view: BIG.DAT: too large to draw: 6064 x 93848 pixels at scale 8, more than 536870912\n");
  EXPECT_EQ(big.out, "");
  EXPECT_FALSE(fs::exists(tmp_ / "BIG.DAT.png"));
  const ProgramRun small = run_view(tmp_.path(), {"--scale", "1", "BIG.DAT"});
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(read_png((tmp_ / "BIG.DAT.png").string()).height, 11731);
}

TEST_F(ViewTest, UnwritableOutputLeavesNoPartialPicture) {
  write_file(tmp_ / "SET.A", Bytes(8192, 0x81));
  write_file(tmp_ / "SET.B", Bytes(8192, 0x80));
  fs::create_directory(tmp_ / "SET.A.png");  // a directory in the picture's place
  ProgramRun r = run_view(tmp_.path(), {"SET.A", "SET.B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pelnor-view: SET.A.png: cannot write"), std::string::npos) << r.err;
  EXPECT_TRUE(read_png((tmp_ / "SET.B.png").string()).ok);
  for (const auto& entry : fs::directory_iterator(tmp_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos) << entry.path();
  }
}

TEST_F(ViewTest, ScaleMustBeOneToEight) {
  write_file(tmp_ / "SET.A", Bytes(8192, 0x81));
  for (const char* scale : {"0", "9", "x", "22"}) {
    const ProgramRun r = run_view(tmp_.path(), {"--scale", scale, "SET.A"});
    EXPECT_EQ(r.status, 1) << scale;
    EXPECT_NE(r.err.find("--scale takes a whole number from 1 to 8"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(tmp_ / "SET.A.png"));
  EXPECT_EQ(run_view(tmp_.path(), {}).status, 1);
}

// The contact sheet is labelled from the name file the converter would read
// with the same data file, whatever the case of either extension.
TEST_F(ViewTest, LibraryIsLabelledFromTheNameFileTheConverterReads) {
  const Bytes data = concat(random_library(3, 12));
  const Bytes names = name_file({"alpha", "beta", "gamma"});
  struct Case { const char* folder; const char* data; const char* names; };
  const Case cases[] = {
      {"upper", "LIB.DAT", "LIB.NAM"},
      {"lower", "lib.dat", "lib.nam"},
      {"mixed", "lib.dat", "lib.NAM"},
      {"none", "lib.dat", nullptr},
  };
  std::map<std::string, GreyImage> pictures;
  for (const Case& c : cases) {
    fs::create_directory(tmp_ / c.folder);
    write_file(tmp_ / c.folder / c.data, data);
    if (c.names != nullptr) write_file(tmp_ / c.folder / c.names, names);
    const std::string input = std::string(c.folder) + "/" + c.data;
    ASSERT_EQ(run_view(tmp_.path(), {"--scale", "1", input}).status, 0) << input;
    pictures[c.folder] = read_png((tmp_ / (input + ".png")).string());
    ASSERT_TRUE(pictures[c.folder].ok) << input;
  }
  EXPECT_EQ(pictures["lower"].pixels, pictures["upper"].pixels);
  EXPECT_EQ(pictures["mixed"].pixels, pictures["upper"].pixels);
  EXPECT_NE(pictures["none"].pixels, pictures["upper"].pixels);  // the labels show
}

TEST_F(ViewTest, MissingOutputDirectoryIsReportedOnceAndNothingRendered) {
  write_file(tmp_ / "SET.A", Bytes(8192, 0x81));
  write_file(tmp_ / "SET.B", Bytes(8192, 0x80));
  write_file(tmp_ / "PLAIN", Bytes(10, 0));
  struct Case {
    const char* dir;
    const char* message;
  };
  for (const Case& c : {Case{"no-such-dir", "pelnor-view: no-such-dir: no such directory\n"},
                        Case{"PLAIN", "pelnor-view: PLAIN: not a directory\n"}}) {
    const ProgramRun r = run_view(tmp_.path(), {"-o", c.dir, "SET.A", "SET.B", "SET.A"});
    EXPECT_EQ(r.status, 1) << c.dir;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  for (const auto& entry : fs::directory_iterator(tmp_.path())) {
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
  }
}

TEST_F(ViewTest, HelpVersionAndWrongCommandLines) {
  const std::string usage_start = "Usage: pelnor-view [--scale N] [-o DIR] FILE...\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start;  // what standard output begins with
    std::string err_start;  // what standard error begins with
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, usage_start, ""},
      {{"--scale", "3", "--help", "MISSING"}, 0, usage_start, ""},
      {{"--version"}, 0, std::string("pelnor-view ") + PELNOR_VERSION + "\n", ""},
      {{}, 1, "", usage_start},
      {{"--bogus", "SET.A"}, 1, "", "pelnor-view: unknown option --bogus\n" + usage_start},
      {{"-h"}, 1, "", "pelnor-view: unknown option -h\n" + usage_start},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_view(tmp_.path(), c.args);
    const std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start) << what;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << what;
    // Help and version say everything on standard output, errors on standard error.
    EXPECT_EQ(c.status == 0 ? r.err : r.out, "") << what;
    if (c.args == std::vector<std::string>{"--version"}) {
      EXPECT_EQ(r.out, c.out_start);
    }
  }
  EXPECT_NE(run_view(tmp_.path(), {"--help"}).out.find("--version"), std::string::npos);
}

// The lines on the console end as the system's own do: CR LF on Windows.
TEST_F(ViewTest, ConsoleLinesEndAsTheSystemsDo) {
  write_file(tmp_ / "SET.A", Bytes(8192, 0x81));
  write_file(tmp_ / "out.txt", {});
  ASSERT_EQ(run_program(PELNOR_VIEW_EXE, tmp_.path(), {"SET.A"}, (tmp_ / "out.txt").string().c_str()).status, 0);
#ifdef _WIN32
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  const Bytes out = read_file(tmp_ / "out.txt");
  EXPECT_EQ(std::string(out.begin(), out.end()), "SET.A: sheet, 280 x 192 -> SET.A.png (560 x 384)" + end);
}

// The pictures in docs/ show the sample library: rendering it again gives
// the same pixels.
TEST_F(ViewTest, DocumentationPicturesAreWhatTheViewerMakesOfTheSample) {
  const fs::path examples = fs::path(PELNOR_DOCS_DIR).parent_path() / "examples";
  for (const char* file : {"SAMPLE.DAT", "SAMPLE.NAM"}) fs::copy_file(examples / file, tmp_ / file);
  ASSERT_EQ(run_pelnor(tmp_.path(), {"SAMPLE"}).status, 0);
  const ProgramRun r = run_view(tmp_.path(), {"SAMPLE/SET.A", "SAMPLE.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Case {
    fs::path made;
    const char* committed;
  };
  for (const Case& c : {Case{tmp_ / "SAMPLE" / "SET.A.png", "sample-SET.A.png"},
                        Case{tmp_ / "SAMPLE.DAT.png", "sample-library.png"}}) {
    const GreyImage made = read_png(c.made.string());
    const GreyImage committed = read_png((fs::path(PELNOR_DOCS_DIR) / c.committed).string());
    ASSERT_TRUE(made.ok && committed.ok) << c.committed;
    EXPECT_EQ(made.width, committed.width) << c.committed;
    EXPECT_EQ(made.height, committed.height) << c.committed;
    EXPECT_TRUE(made.pixels == committed.pixels) << c.committed << " differs from what pelnor-view makes";
  }
}

}  // namespace
}  // namespace pelnor::testing
