#include "io/output_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "io/host_files.hpp"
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

// A file that cannot be written whole leaves nothing of itself, and an older
// file of its name as it was.
TEST_F(OutputFileTest, FullDiskLeavesNoTraceAndTheOlderFileAsItWas) {
  const testing::Bytes older{7, 7};
  const testing::Bytes data(10, 0);
  fail_writes_onto("F");
  EXPECT_EQ(write_output_file(dir_, "F", data.data(), data.size()), Fault::cannot_write);
  EXPECT_EQ(write_output_file(dir_, "G", data.data(), data.size()), Fault::none) << "only F's writes fail";
  testing::write_file(tmp_ / "F", older);
  EXPECT_EQ(write_output_file(dir_, "F", data.data(), data.size()), Fault::cannot_write);
  fail_writes_onto("");
  EXPECT_EQ(testing::read_file(tmp_ / "F"), older);
  EXPECT_EQ(testing::read_tree(tmp_.path()).size(), 2u) << "F and G, no temporary file";
}

// Links and special files in an output's place: a link is replaced itself,
// never written through; a hard link is broken; a FIFO is refused, without
// waiting for a reader.
TEST_F(OutputFileTest, NothingIsWrittenThroughWhatStandsInTheWay) {
  const testing::Bytes keep{'k', 'e', 'e', 'p'};
  const testing::Bytes data{1, 2, 3};
  testing::TempDir elsewhere;
  testing::write_file(elsewhere / "K", keep);
  fs::create_hard_link(elsewhere / "K", tmp_ / "HARD");
  EXPECT_EQ(write_output_file(dir_, "HARD", data.data(), data.size()), Fault::none);
  EXPECT_EQ(testing::read_file(tmp_ / "HARD"), data);
#ifndef _WIN32
  fs::create_symlink(elsewhere / "K", tmp_ / "LINK");
  EXPECT_EQ(write_output_file(dir_, "LINK", data.data(), data.size()), Fault::none);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(tmp_ / "LINK")));
  EXPECT_EQ(testing::read_file(tmp_ / "LINK"), data);
  ASSERT_EQ(::mkfifo((tmp_ / "FIFO").c_str(), 0644), 0);
  EXPECT_EQ(write_output_file(dir_, "FIFO", data.data(), data.size()), Fault::cannot_create);
  EXPECT_EQ(fs::status(tmp_ / "FIFO").type(), fs::file_type::fifo);
#endif
  EXPECT_EQ(testing::read_file(elsewhere / "K"), keep);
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
