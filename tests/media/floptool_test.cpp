// MAME's floptool as an independent reader and writer of nibble images:
// it writes WOZ files of a disk pelnor-disk made, which the programs read
// back to the same sectors, and it reads the WOZ 2 and NIB files the tests'
// writer makes back to the same sector image (the writer and the reader
// agree with a third party, not only with each other). Skipped where
// floptool is not installed (scripts/install-deps installs it).
#include <gtest/gtest.h>

#include "disk/opened_image.hpp"
#include "disk_support.hpp"
#include "media/nibble_disk.hpp"
#include "nibble_encoder.hpp"

namespace pelnor::testing {
namespace {

const std::string kFloptool = PELNOR_FLOPTOOL;

ProgramRun floptool(const TempDir& dir, const std::vector<std::string>& args) {
  return run_program(kFloptool, dir.path(), args);
}

TEST(NibbleFloptool, ItsWozFilesReadBackToTheSameSectorsAndOursToItsSectors) {
  if (kFloptool.empty() || !std::filesystem::exists(kFloptool)) GTEST_SKIP() << "floptool not installed";
  for (const bool dos33 : {true, false}) {
    SCOPED_TRACE(dos33 ? "DOS 3.3" : "ProDOS");
    TempDir dir;
    write_named_library(dir / "LIB", 10, 17);
    std::vector<std::string> args = dos33 ? std::vector<std::string>{"--dos33"} : std::vector<std::string>{"--size", "140k"};
    args.insert(args.end(), {"-q", "-o", "D.dsk", "LIB"});
    ASSERT_EQ(run_disk(dir.path(), args).status, 0);
    const Bytes sectors = read_file(dir / "D.dsk");

    // floptool's WOZ: decoded to the very sectors, read by the programs as the .dsk is.
    const ProgramRun to_woz = floptool(dir, {"flopconvert", "a2_16sect_dos", "woz", "D.dsk", "THEIRS"});
    ASSERT_EQ(to_woz.status, 0) << to_woz.err;
    const media::NibbleDisk theirs = media::read_nibble_image(read_file(dir / "THEIRS"));
    EXPECT_EQ(theirs.kind, "WOZ 2");
    EXPECT_EQ(theirs.problem, "");
    EXPECT_TRUE(theirs.damage.empty());
    EXPECT_TRUE(theirs.sectors == sectors);
    ASSERT_EQ(run_disk(dir.path(), {"-q", "--extract", "D.dsk", "FROM-DSK"}).status, 0);
    const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "THEIRS", "FROM-THEIRS"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(tree_of(dir / "FROM-THEIRS") == tree_of(dir / "FROM-DSK"));

    // Ours, read by floptool back to a DOS-order image: the same bytes.
    for (NibbleKind kind : {NibbleKind::woz2, NibbleKind::nib}) {
      SCOPED_TRACE(kind_name(kind));
      const std::string name = "OURS." + std::string(kind == NibbleKind::nib ? "nib" : "woz");
      write_file(dir / name, encode_disk(sectors, kind));
      const std::string format = kind == NibbleKind::nib ? "a2_nib" : "woz";
      const ProgramRun back = floptool(dir, {"flopconvert", format, "a2_16sect_dos", name, "BACK.dsk"});
      ASSERT_EQ(back.status, 0) << back.err;
      EXPECT_TRUE(read_file(dir / "BACK.dsk") == sectors);
      std::filesystem::remove(dir / "BACK.dsk");
    }
  }
}

}  // namespace
}  // namespace pelnor::testing
