// The VTOC's bitmap as --list and --check read it on disks made by hand:
// the free sectors counted on every track, track 0 among them, and a
// sector marked used that nothing uses named from track 3 on, where DOS's
// own tracks 0-2 end.
#include <gtest/gtest.h>

#include "../../disk/disk_support.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DiskDos33Bitmap, FreeSectorsAreCountedOnEveryTrack) {
  // Tracks 1-16 and 18-34 free (528), less the file's two sectors, and
  // track 0 but for its boot sector left free, as some tools leave it.
  HandDisk disk;
  for (std::uint8_t s = 1; s < 16; ++s) disk.mark_free({0, s});
  disk.put_file(0, "PIC", 0x04, {18, 15}, {{18, 14}}, binary_stored(0x5800, counting(100)));
  TempDir dir;
  write_file(dir / "T.dsk", disk.image);
  const ProgramRun list = run_disk(dir.path(), {"--list", "T.dsk"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(contains(list.out, "DOS 3.3 volume 254: 560 sectors, 541 free\n")) << list.out;
  const ProgramRun check = run_disk(dir.path(), {"--check", "T.dsk"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_TRUE(contains(check.out, "T.dsk: DOS 3.3 volume 254: 560 sectors, 541 free")) << check.out;
}

TEST(DiskDos33Bitmap, UnusedSectorsMarkedUsedAreNamedPastDosOwnTracks) {
  // On a disk that boots, tracks 0-2 are DOS's, marked used and in no file.
  const struct {
    const char* what;
    std::vector<TrackSector> marked;
    const char* says;  // nullptr: nothing to say
  } cases[] = {
      {"only DOS's tracks", {}, nullptr},
      {"track 3, the first of the files'", {{3, 5}}, "track 3 sector 5 is marked used but not in use"},
      {"track 34, the last", {{34, 0}}, "track 34 sector 0 is marked used but not in use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandDisk disk(true);
    for (const TrackSector at : c.marked) disk.mark_used(at);
    TempDir dir;
    write_file(dir / "B.dsk", disk.image);
    const ProgramRun check = run_disk(dir.path(), {"--check", "B.dsk"});
    EXPECT_EQ(check.status, c.says == nullptr ? 0 : 1) << check.err;
    EXPECT_EQ(check.err, c.says == nullptr ? std::string() : std::string("pelnor-disk: B.dsk: ") + c.says + "\n");
  }
}

}  // namespace
}  // namespace pelnor::testing::dos33
