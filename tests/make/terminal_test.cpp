// Names that reach pelnor-make's messages come from pictures' file names,
// folder listings and disk catalogs. A name holding the bytes a terminal
// acts on (ESC ] 0 ; sets its title, ESC [ 2 J clears its screen) is shown
// escaped in every message, never passed to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fs/dos33/disk_writer.hpp"
#include "fs/dos33/layout.hpp"
#include "make_support.hpp"
#include "support/terminal.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;
namespace dos33 = disk::dos33;


// H.dsk: a DOS 3.3 disk of one clip-art file, its catalog name then made
// hostile by hand (DOS keeps any byte there, bit 7 set).
void write_hostile_disk(const fs::path& dir) {
  const dos33::DiskWriteResult written =
      dos33::write_disk(254, {{"CLIP", dos33::type::kBinary, dos33::binary_file(0x5800, Bytes(576, 0x0F)).bytes}});
  ASSERT_TRUE(written.written) << written.problem;
  Bytes image = written.image;
  // The first catalog sector, track 17 sector 15, its first entry.
  const std::size_t entry = (17 * 16 + 15) * 256 + dos33::catalog::kFirstEntry;
  const std::string name = std::string("CLIP") + kHostileName;
  for (std::size_t k = 0; k < dos33::entry::kNameLength; ++k) {
    image[entry + dos33::entry::kName + k] =
        k < name.size() ? static_cast<std::uint8_t>(name[k] | 0x80) : dos33::entry::kNamePad;
  }
  write_file(dir / "H.dsk", image);
}

TEST(MakeTerminal, NamesFromCatalogsAndFoldersAreShownEscapedInEveryMessage) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
  } cases[] = {
      {"a DOS 3.3 file name", write_hostile_disk, {"-o", "LIB", "H.dsk"}},
      {"a SOURCE that is not there", [](const fs::path&) {}, {"-o", "LIB", std::string(kHostileName) + ".png"}},
#ifndef _WIN32  // Windows keeps control bytes out of file names
      {"a picture's file name",
       [](const fs::path& dir) { write_file(dir / (std::string(kHostileName) + ".png"), png_of(grey_picture(4, 4, 0))); },
       {"-o", "LIB", std::string(kHostileName) + ".png"}},
      {"a picture that is no picture",
       [](const fs::path& dir) { write_file(dir / (std::string(kHostileName) + ".png"), Bytes{'n', 'o'}); },
       {"-o", "LIB", std::string(kHostileName) + ".png"}},
      {"a file of a folder SOURCE",
       [](const fs::path& dir) {
         fs::create_directories(dir / "ART");
         Bytes copy(576, 0x01);  // a picture copy: a record, then four $FF
         std::fill(copy.begin() + 572, copy.end(), 0xFF);
         write_file(dir / "ART" / (std::string("CLIP") + kHostileName), copy);
       },
       {"-o", "LIB", "ART"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const ProgramRun run = run_make(dir.path(), c.args);
    EXPECT_TRUE(safe_for_a_terminal(run.out)) << run.out;
    EXPECT_TRUE(safe_for_a_terminal(run.err)) << run.err;
    EXPECT_NE((run.out + run.err).find(kHostileShown), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
}  // namespace pelnor::testing
