// End-to-end runs of the program over generated libraries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/conversion_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh scratch directory. The helpers write LIB.DAT and LIB.NAM there, run the
// program with it as the working directory, and read back the folder it makes.
class ConversionTest : public ::testing::Test {
 protected:
  // The library is the graphics laid end to end, followed by an optional tail of stray bytes that
  // stands for a cut-off record.
  void write_library(const std::vector<Bytes>& graphics, const Bytes& tail = {}) {
    write_file(tmp_ / "LIB.DAT", concat({concat(graphics), tail}));
  }
  // The name file is built the same way: the encoded names followed by any tail.
  void write_names(const std::vector<std::string>& names, const Bytes& tail = {}) {
    write_file(tmp_ / "LIB.NAM", concat({name_file(names), tail}));
  }
  ProgramRun run(const std::vector<std::string>& args) { return run_pelnor(tmp_.path(), args); }
  // Reads the output folder, LIB by default, into a name-to-bytes map so it can be compared whole
  // with a model Tree.
  Tree output(const std::string& dir = "LIB") { return read_tree(tmp_ / dir); }

  TempDir tmp_;
};

TEST_F(ConversionTest, NoArgumentPrintsTheUsageAndCreatesNothing) {
  const ProgramRun r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner() +
                       "Usage is: \"Pelnor [old printshop.DAT]\"\n"
                       "Output1:   Apple II Bsaved Images for use with ProDOS Quillet.\n"
                       "Output2:   Individual Apple II Quillet Automatically Named.\n");
  EXPECT_EQ(r.err, "");
  // With no argument nothing is opened or created, so the scratch directory stays empty.
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(ConversionTest, MissingLibraryIsReportedWithStatusOne) {
  const ProgramRun r = run({"ART"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to open ART.DAT.\n");
  EXPECT_EQ(r.err, std::string("pelnor: ART.DAT: ") + std::strerror(ENOENT) + "\n");  // the system's words
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(ConversionTest, EmptyLibraryMakesNoDirectory) {
  write_library({});
  // An empty library still succeeds with zero images, and no directory line is printed.
  EXPECT_EQ(run({"LIB"}).out, banner() + closing(0));
  write_names({"A"});
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  // With a name file, the closing line also counts zero pictures, since there is no graphic to
  // name.
  EXPECT_EQ(r.out, banner() + closing(0, 0));
  EXPECT_FALSE(fs::exists(tmp_ / "LIB"));
}

TEST_F(ConversionTest, SheetsMatchTheModelForEverySizeThatMatters) {
  struct Case { std::size_t graphics; int images; };
  // 9: one full set; 10: a second set of one; 196: X full, Y of one;
  // 201: the letter sets; 202: the first digit set; 291: the run's capacity.
  const Case cases[] = {{1, 1}, {9, 1}, {10, 2}, {196, 23}, {201, 23}, {202, 24}, {291, 33}, {300, 33}};
  for (const Case& c : cases) {
    const auto graphics = random_library(c.graphics, static_cast<std::uint32_t>(c.graphics));
    write_library(graphics);
    // Each case is seeded with its own size so the libraries differ. The folder is removed first
    // so that sheets from an earlier, larger case cannot linger.
    fs::remove_all(literal_path(tmp_ / "LIB"));
    const ProgramRun r = run({"LIB.DAT"});
    EXPECT_EQ(r.status, 0) << c.graphics;
    EXPECT_EQ(r.out, banner() + directory_line("LIB") + closing(c.images)) << c.graphics;
    // Only the first 291 graphics are converted, so the model uses that prefix, and 300 graphics
    // give the same 33 images as 291.
    const std::vector<Bytes> converted(graphics.begin(), graphics.begin() + std::min<long>(291, static_cast<long>(graphics.size())));
    const Tree expected = model_sheets(converted);
    // Checking the model's own size against the table catches a wrong case row apart from a wrong
    // program.
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(c.images));
    EXPECT_TRUE(output() == expected) << c.graphics << " graphics";
  }
}

TEST_F(ConversionTest, SetsXAndYHoldSixGraphics) {
  std::vector<Bytes> graphics(205, filled_record(0x00));  // blank: every slot shows
  write_library(graphics);
  run({"LIB"});
  const Tree out = output();
  const Bytes& x = out.at("SET.X");
  const Bytes& zero = out.at("SET.0");
  // 205 graphics: 201 fill the letter sets, so SET.0 gets the last four and SET.X holds six.
  EXPECT_EQ(x, model_sheet(std::vector<Bytes>(6, filled_record(0))));
  EXPECT_EQ(zero, model_sheet(std::vector<Bytes>(4, filled_record(0))));
  // No sheet is written for I, O or Z.
  EXPECT_FALSE(out.count("SET.I") || out.count("SET.O") || out.count("SET.Z"));
}

TEST_F(ConversionTest, TrailingFragmentIsIgnored) {
  const auto graphics = random_library(11, 4);
  // The 571 trailing bytes are one short of a whole graphic (the 576-byte copy less its four 0xFF
  // bytes), so they add nothing and 11 graphics still make two sheets.
  write_library(graphics, Bytes(571, 0x00));
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + closing(2));
  EXPECT_TRUE(output() == model_sheets(graphics));
}

TEST_F(ConversionTest, ArgumentFormsNameTheSameLibrary) {
  fs::create_directories(tmp_ / "LIBS.OLD" / "sub");
  const auto graphics = random_library(3, 8);
  write_file(tmp_ / "LIBS.OLD" / "ART.DAT", concat(graphics));
  struct Case { std::string args_from; std::vector<std::string> args; std::string dir_shown; };
  const std::string absolute = (tmp_ / "LIBS.OLD" / "ART.DAT").string();
  // Every form must open LIBS.OLD/ART.DAT and write into LIBS.OLD/ART. The forms are a bare stem,
  // .DAT with extra arguments, another extension, a trailing dot, .NAM, a relative path from
  // another working directory, and an absolute path. The shown directory keeps the argument's
  // spelling without its extension.
  const Case cases[] = {
      {"", {"LIBS.OLD/ART"}, "LIBS.OLD/ART"},
      {"", {"LIBS.OLD/ART.DAT", "ignored", "too"}, "LIBS.OLD/ART"},
      {"", {"LIBS.OLD/ART.xyz"}, "LIBS.OLD/ART"},
      {"", {"LIBS.OLD/ART."}, "LIBS.OLD/ART"},
      {"LIBS.OLD", {"./ART.NAM"}, "./ART"},
      {"LIBS.OLD/sub", {"../ART"}, "../ART"},
      {"", {absolute}, absolute.substr(0, absolute.size() - 4)},
  };
  for (const Case& c : cases) {
    // Clearing the output before each case proves each form writes the files afresh.
    fs::remove_all(literal_path(tmp_ / "LIBS.OLD" / "ART"));
    const ProgramRun r = run_pelnor(tmp_ / c.args_from, c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, banner() + directory_line(c.dir_shown) + closing(1)) << c.args[0];
    EXPECT_TRUE(read_tree(tmp_ / "LIBS.OLD" / "ART") == model_sheets(graphics)) << c.args[0];
  }
}

TEST_F(ConversionTest, LowerCaseArgumentGetsUpperCaseExtensions) {
  write_file(tmp_ / "art.DAT", concat(random_library(1, 1)));
  // The stem keeps its case while the extension is upper-cased, so art.dat opens art.DAT and
  // writes into art.
  const ProgramRun r = run({"art.dat"});
  EXPECT_EQ(r.out, banner() + directory_line("art") + closing(1));
  EXPECT_TRUE(fs::exists(tmp_ / "art" / "SET.A"));
}

TEST_F(ConversionTest, ExistingOutputDirectoryIsReusedAndItsFilesReplaced) {
  fs::create_directory(tmp_ / "LIB");
  write_file(tmp_ / "LIB" / "SET.A", Bytes(9000, 0x11));
  write_file(tmp_ / "LIB" / "SET.B", Bytes(5, 0x22));   // not reached: left alone
  write_file(tmp_ / "LIB" / "NOTES", Bytes(3, 0x33));
  const auto graphics = random_library(9, 2);
  write_library(graphics);
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  Tree expected = model_sheets(graphics);
  // Nine graphics never reach SET.B, and NOTES is not an output name, so both survive while SET.A
  // is replaced.
  expected["SET.B"] = Bytes(5, 0x22);
  expected["NOTES"] = Bytes(3, 0x33);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionTest, NamedGraphicsGetTheirThreeFiles) {
  const auto graphics = random_library(12, 21);
  write_library(graphics);
  write_names({"flower", "PIC A1", "Cat & Dog", "2nd_place", "HAPPY BIRTHDAY", "x", "y", "z",
               "nine", "ten", "eleven", "twelve", "beyond the data"});
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + closing(2, 12));
  Tree expected = model_sheets(graphics);
  // Names are upper-cased, and each space, ampersand or underscore becomes a dot.
  const char* names[] = {"FLOWER", "PIC.A1", "CAT...DOG", "2ND.PLACE", "HAPPY.BIRTHDAY", "X", "Y", "Z",
                         "NINE", "TEN", "ELEVEN", "TWELVE"};
  for (std::size_t i = 0; i < graphics.size(); ++i) add_picture_files(expected, names[i], graphics[i]);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionTest, ShortNameFileNamesOnlyTheFirstGraphics) {
  const auto graphics = random_library(5, 3);
  write_library(graphics);
  write_names({"one", "two"}, Bytes(15, 'Q'));  // a fragment: no third name
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  // Five graphics fill one sheet, and the two whole records name graphics 0 and 1.
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + closing(1, 2));
  Tree expected = model_sheets(graphics);
  add_picture_files(expected, "ONE", graphics[0]);
  add_picture_files(expected, "TWO", graphics[1]);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionTest, UnusableAndRepeatedNames) {
  const auto graphics = random_library(7, 5);
  write_library(graphics);
  // "" and "." and ".." name no file; "same" twice: the later copy wins and
  // both count; two long names alike in eleven characters share their bitmaps.
  Bytes names = name_file({"", ".", "same", "same", "LONGNAMEISHA", "LONGNAMEISHB"});
  const Bytes dots = name_record("..");
  // The seventh record, "..", names graphics[6].
  names.insert(names.end(), dots.begin(), dots.end());
  write_file(tmp_ / "LIB.NAM", names);
  const ProgramRun r = run({"LIB"});
  EXPECT_EQ(r.status, 0);
  // Four names count: both copies of "same" and both long names. The empty name, "." and ".."
  // count for nothing.
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + closing(1, 4));
  Tree expected = model_sheets(graphics);
  // graphics[3], because the later "same" overwrites the earlier one.
  add_picture_files(expected, "SAME", graphics[3]);
  add_picture_files(expected, "LONGNAMEISHA", graphics[4]);
  // Both long names have the stem LONGNAMEISH, so this call replaces the .RAG and .RAX from
  // graphics[4] with those of graphics[5], as the run does.
  add_picture_files(expected, "LONGNAMEISHB", graphics[5]);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionTest, EveryFileOfARandomLibraryMatchesTheModel) {
  for (std::uint32_t seed = 0; seed < 6; ++seed) {
    // The counts 1, 54, 107, 160, 213 and 266 land at different points across the sets.
    const std::size_t count = 1 + seed * 53;
    const auto graphics = random_library(count, seed + 100);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back("g" + std::to_string(i));
    write_library(graphics);
    write_names(names);
    fs::remove_all(literal_path(tmp_ / "LIB"));
    const ProgramRun r = run({"LIB"});
    const std::size_t converted = std::min<std::size_t>(count, 291);
    Tree expected = model_sheets(graphics);
    for (std::size_t i = 0; i < converted; ++i) add_picture_files(expected, "G" + std::to_string(i), graphics[i]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + directory_line("LIB") +
                         closing(static_cast<int>(model_sheets(graphics).size()), static_cast<int>(converted)));
    EXPECT_TRUE(output() == expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace pelnor::testing
