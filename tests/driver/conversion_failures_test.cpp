// End-to-end runs where something cannot be read or written: each failure
// is reported, no partial file stays behind, and the status is 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/conversion_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

class ConversionFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { graphics_ = random_library(20, 77); }
  void write_library(std::size_t count) {
    write_file(tmp_ / "LIB.DAT", concat(std::vector<Bytes>(graphics_.begin(), graphics_.begin() + static_cast<long>(count))));
  }
  ProgramRun run() { return run_pelnor(tmp_.path(), {"LIB"}); }
  Tree output() { return read_tree(tmp_ / "LIB"); }
  std::vector<Bytes> first(std::size_t n) { return {graphics_.begin(), graphics_.begin() + static_cast<long>(n)}; }

  TempDir tmp_;
  std::vector<Bytes> graphics_;
};

TEST_F(ConversionFailureTest, SheetThatCannotBeCreatedEndsTheRun) {
  write_library(20);
  fs::create_directories(tmp_ / "LIB" / "SET.C");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to create SET.C.\n" + closing(2));
  EXPECT_TRUE(output() == model_sheets(first(18)));
}

TEST_F(ConversionFailureTest, SheetThatCannotBeWrittenIsRemovedAndEndsTheRun) {
  write_library(20);
  fs::create_directories(tmp_ / "LIB");
  fs::create_symlink("/dev/full", tmp_ / "LIB" / "SET.B");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to write SET.B.\n" + closing(1));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "LIB" / "SET.B")));
  EXPECT_TRUE(output() == model_sheets(first(9)));
}

TEST_F(ConversionFailureTest, OutputDirectoryThatCannotBeEnteredStopsBeforeAnyOutput) {
  write_library(3);
  write_file(tmp_ / "LIB", Bytes(4, 0x44));  // a file has the directory's name
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to enter directory LIB.\n");
  EXPECT_EQ(read_tree(tmp_.path()).size(), 2U);  // LIB.DAT and the file LIB, unchanged
  EXPECT_EQ(read_file(tmp_ / "LIB"), Bytes(4, 0x44));
}

TEST_F(ConversionFailureTest, EmptyBaseNameHasNoDirectoryToEnter) {
  write_file(tmp_ / ".DAT", graphics_[0]);
  const ProgramRun r = run_pelnor(tmp_.path(), {".DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to enter directory .\n");
  EXPECT_EQ(read_tree(tmp_.path()).size(), 1U);
}

TEST_F(ConversionFailureTest, DataFileThatIsADirectoryCannotBeRead) {
  fs::create_directory(tmp_ / "LIB.DAT");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to read LIB.DAT.\n" + closing(0));
  EXPECT_FALSE(fs::exists(tmp_ / "LIB"));
}

TEST_F(ConversionFailureTest, NameFileThatIsADirectoryIsReportedOnceAndTheSheetsStillComplete) {
  write_library(12);
  fs::create_directory(tmp_ / "LIB.NAM");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to read LIB.NAM.\n" + closing(2, 0));
  EXPECT_TRUE(output() == model_sheets(first(12)));
}

TEST_F(ConversionFailureTest, OverLongPathFailsToOpen) {
  const std::string name(10000, 'n');
  const ProgramRun r = run_pelnor(tmp_.path(), {name});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to open " + name + ".DAT.\n");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(ConversionFailureTest, PictureCopyThatCannotBeCreatedSkipsOnlyThatGraphic) {
  write_library(3);
  write_file(tmp_ / "LIB.NAM", name_file({"one", "two", "three"}));
  fs::create_directories(tmp_ / "LIB" / "TWO");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to create TWO.\n" + closing(1, 2));
  Tree expected = model_sheets(first(3));
  add_picture_files(expected, "ONE", graphics_[0]);
  add_picture_files(expected, "THREE", graphics_[2]);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionFailureTest, BitmapThatCannotBeCreatedStillGetsItsCodedFile) {
  write_library(2);
  write_file(tmp_ / "LIB.NAM", name_file({"one", "two"}));
  fs::create_directories(tmp_ / "LIB" / "ONE.RAG");
  const ProgramRun r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to create ONE.RAG.\n" + closing(1, 2));
  Tree expected = model_sheets(first(2));
  add_picture_files(expected, "ONE", graphics_[0]);
  expected.erase("ONE.RAG");
  add_picture_files(expected, "TWO", graphics_[1]);
  EXPECT_TRUE(output() == expected);
}

TEST_F(ConversionFailureTest, FullDiskAtAPictureFileEndsTheRunAfterTheSheet) {
  struct Case { const char* full; int pictures; std::vector<const char*> left; };
  const Case cases[] = {
      {"TWO", 1, {}},
      {"TWO.RAG", 2, {"TWO"}},
      {"TWO.RAX", 2, {"TWO", "TWO.RAG"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(tmp_ / "LIB");
    write_library(12);
    write_file(tmp_ / "LIB.NAM", name_file({"one", "two", "three"}));
    fs::create_directories(tmp_ / "LIB");
    fs::create_symlink("/dev/full", tmp_ / "LIB" / c.full);
    const ProgramRun r = run();
    EXPECT_EQ(r.status, 1) << c.full;
    EXPECT_EQ(r.out, banner() + directory_line("LIB") + "Unable to write " + c.full + ".\n" +
                         closing(1, c.pictures)) << c.full;
    // The run ends as at the end of the library: set A holds graphics 1 and 2.
    Tree expected = model_sheets(first(2));
    add_picture_files(expected, "ONE", graphics_[0]);
    Tree two;
    add_picture_files(two, "TWO", graphics_[1]);
    for (const char* name : c.left) expected[name] = two[name];
    EXPECT_TRUE(output() == expected) << c.full;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "LIB" / c.full))) << c.full;
  }
}

}  // namespace
}  // namespace pelnor::testing
