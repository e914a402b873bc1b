// End-to-end runs where something cannot be read or written: each failure
// is reported, no partial file stays behind, and the status is 1. A file
// where the output directory should go, inputs that are directories, a path
// too long to open and full disks are cases of the table in
// hostile_input_test.cpp, which also checks that the inputs and everything
// beside the output directory stay as they were.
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

TEST_F(ConversionFailureTest, EmptyBaseNameHasNoDirectoryToEnter) {
  write_file(tmp_ / ".DAT", graphics_[0]);
  const ProgramRun r = run_pelnor(tmp_.path(), {".DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to enter directory .\n");
  EXPECT_EQ(read_tree(tmp_.path()).size(), 1U);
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

}  // namespace
}  // namespace pelnor::testing
