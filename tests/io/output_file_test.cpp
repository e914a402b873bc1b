#include "io/output_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/output_folder.hpp"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

TEST(FormatFailure, GivesOneLinePerFault) {
  EXPECT_EQ(format_failure({Fault::cannot_open, "ART.DAT"}), "Unable to open ART.DAT.\n");
  EXPECT_EQ(format_failure({Fault::cannot_enter, "ART"}), "Unable to enter directory ART.\n");
  EXPECT_EQ(format_failure({Fault::cannot_create, "SET.C"}), "Unable to create SET.C.\n");
  EXPECT_EQ(format_failure({Fault::cannot_write, "CAT.RAG"}), "Unable to write CAT.RAG.\n");
  EXPECT_EQ(format_failure({Fault::cannot_read, "ART.NAM"}), "Unable to read ART.NAM.\n");
  EXPECT_EQ(format_failure({Fault::none, "X"}), "");
}

class OutputFileTest : public ::testing::Test {
 protected:
  testing::TempDir tmp_;
  testing::OutputFolder folder_{tmp_.path()};
  const OutputDirectory& dir_ = folder_.dir;
};

TEST_F(OutputFileTest, WritesAnOrdinaryReadWriteFileAndTruncatesAnOldOne) {
  testing::write_file(tmp_ / "F", testing::Bytes(50, 1));
  const testing::Bytes data{1, 2, 3};
  ASSERT_EQ(write_output_file(dir_, "F", data.data(), data.size()), Fault::none);
  EXPECT_EQ(testing::read_file(tmp_ / "F"), data);
  const auto perms = fs::status(tmp_ / "F").permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(OutputFileTest, FullDiskRemovesTheFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and symbolic links";
#endif
  fs::create_symlink("/dev/full", tmp_ / "F");
  const testing::Bytes data(10, 0);
  EXPECT_EQ(write_output_file(dir_, "F", data.data(), data.size()), Fault::cannot_write);
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "F")));
}

TEST_F(OutputFileTest, DirectoryInThePlaceCannotBeCreated) {
  fs::create_directory(tmp_ / "D");
  const testing::Bytes data(10, 0);
  EXPECT_EQ(write_output_file(dir_, "D", data.data(), data.size()), Fault::cannot_create);
  EXPECT_TRUE(fs::is_directory(tmp_ / "D"));
}

// Windows keeps device names in every folder: a picture named CON would be
// written to the console and one named NUL to nowhere, both "successfully".
TEST_F(OutputFileTest, WindowsDeviceNamesCannotBeCreated) {
#ifndef _WIN32
  GTEST_SKIP() << "device names are special on Windows only";
#else
  const testing::Bytes data(10, 0);
  for (const char* name : {"CON", "NUL", "nul.RAG", "AUX.RAX", "COM1", "LPT9.X"}) {
    EXPECT_EQ(write_output_file(dir_, name, data.data(), data.size()), Fault::cannot_create) << name;
  }
  for (const char* name : {"CONE", "NULL.RAG", "COM10", "X.CON"}) {
    EXPECT_EQ(write_output_file(dir_, name, data.data(), data.size()), Fault::none) << name;
    EXPECT_EQ(testing::read_file(tmp_ / name), data) << name;
  }
#endif
}

}  // namespace
}  // namespace pelnor
