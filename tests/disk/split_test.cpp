// --split over 140K disks: a full 291-graphic library spreads over several
// volumes, each of which checks clean, and which together hold every file
// exactly once, whole.
#include <gtest/gtest.h>

#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

TEST(DiskSplit, AFullLibraryOverFloppiesKeepsEveryFileWhole) {
  TempDir dir;
  write_named_library(dir / "ART", 291, 291);
  ASSERT_EQ(run_pelnor(dir.path(), {"ART"}).status, 0);
  const ProgramRun run = run_disk(dir.path(), {"--split", "--size", "140k", "ART/"});
  ASSERT_EQ(run.status, 0) << run.err;

  std::map<std::string, Bytes> together;
  std::size_t volumes = 0;
  for (std::size_t k = 1; std::filesystem::exists(dir / ("ART." + std::to_string(k) + ".po")); ++k) {
    const std::string image = "ART." + std::to_string(k) + ".po";
    SCOPED_TRACE(image);
    ++volumes;
    EXPECT_EQ(std::filesystem::file_size(dir / image), 280 * kBlock);
    const ProgramRun check = run_disk(dir.path(), {"--check", image});
    EXPECT_EQ(check.status, 0) << check.err;
    const ReadBack back = read_back(dir / image);
    EXPECT_EQ(back.catalog.volume_name, "ART." + std::to_string(k));
    EXPECT_NE(run.out.find(image + ": /ART." + std::to_string(k) + "/ART: "), std::string::npos) << run.out;
    for (const auto& [path, bytes] : catalog_files(back)) {
      EXPECT_TRUE(together.emplace(path.substr(std::string("/ART/").size()), bytes).second) << path;
    }
  }
  // About 1.6 MB of files at 273 blocks of room a disk: a dozen and a bit.
  EXPECT_GE(volumes, 10u);
  EXPECT_EQ(together, tree_of(dir / "ART"));
}

TEST(DiskSplit, AFileLargerThanAVolumeIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir / "F");
  write_file(dir / "F" / "HUGE", Bytes(300 * kBlock, 7));
  const ProgramRun run = run_disk(dir.path(), {"--split", "--size", "140k", "F"});
  EXPECT_EQ(run.status, 1);
  // 300 data + 2 index + 1 master; an empty 140K volume has 280 - 7 - 1 blocks of room.
  EXPECT_EQ(run.err, "pelnor-disk: F.po: F/HUGE needs 303 blocks, an empty volume has room for 272\n");
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"F"});
}

}  // namespace
}  // namespace pelnor::testing
