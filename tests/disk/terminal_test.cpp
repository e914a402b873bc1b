// Names that reach pelnor-disk's messages come from images, libraries and
// folder listings. A name holding the bytes a terminal acts on (ESC ] 0 ;
// sets its title, ESC [ 2 J clears its screen) is shown escaped in every
// message, never passed to the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "disk_support.hpp"
#include "../fs/dos33/hand_disk.hpp"
#include "support/terminal.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;


// H.dsk: a DOS 3.3 disk whose one file (a damaged one, so that it is named in a
// message) has the hostile name.
void write_hostile_disk(const fs::path& dir) {
  dos33::HandDisk disk;
  // Its T/S list lies past the disk's last track: the file is named as damaged.
  disk.put_entry(0, kHostileName, 0x04, {40, 15}, 4);
  write_file(dir / "H.dsk", disk.image);
}

TEST(DiskTerminal, NamesFromImagesAndFoldersAreShownEscapedInEveryMessage) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
  } cases[] = {
      {"a DOS 3.3 file name, listed", write_hostile_disk, {"--list", "H.dsk"}},
      {"a DOS 3.3 file name, checked", write_hostile_disk, {"--check", "H.dsk"}},
      {"a DOS 3.3 file name, extracted", write_hostile_disk, {"-v", "--extract", "H.dsk", "OUT"}},
      {"a SOURCE that is not there", [](const fs::path&) {}, {std::string(kHostileName) + ".DAT"}},
      {"an IMAGE that is not there", [](const fs::path&) {}, {"--list", std::string(kHostileName) + ".po"}},
#ifndef _WIN32  // Windows keeps control bytes out of file names
      {"a file of a folder SOURCE",
       [](const fs::path& dir) {
         fs::create_directories(dir / "ART");
         write_file(dir / "ART" / kHostileName, Bytes(576, 0x11));
       },
       {"-v", "-o", "ART.po", "ART"}},
      {"a library's own name",
       [](const fs::path& dir) { write_named_library(dir / kHostileName, 3, 5); },
       {"-v", "--dos33", "-o", "LIB.dsk", std::string(kHostileName) + ".DAT"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const ProgramRun run = run_disk(dir.path(), c.args);
    EXPECT_TRUE(safe_for_a_terminal(run.out)) << run.out;
    EXPECT_TRUE(safe_for_a_terminal(run.err)) << run.err;
    EXPECT_NE((run.out + run.err).find(kHostileShown), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
}  // namespace pelnor::testing
