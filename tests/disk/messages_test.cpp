// What pelnor-disk says, as a user meets it: the real program in a scratch
// folder, each message asserted once, in one table. A failure says what it
// is about and why, the reason last, and what would work; a wrong command
// line names what is missing and gives status 2; -q and -v say less and
// more.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "disk/options.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// A folder as pelnor-view leaves one: files, and pictures of them (a name
// ending .png gets the head of a PNG pelnor-view wrote, its mark included).
void folder_of(const fs::path& folder, const std::vector<std::pair<std::string, std::size_t>>& files) {
  fs::create_directories(folder);
  for (const auto& [name, size] : files) {
    const bool picture = name.size() > 4 && (name.ends_with(".png") || name.ends_with(".PNG"));
    write_file(folder / name, picture ? viewer_png() : Bytes(size, 0x41));
  }
}

// 300 blocks of data in a tree (2 index blocks and the master): 303, and
// with a 140K volume's 7 system blocks and the folder's own block, 311.
void big_folder(const fs::path& dir) { folder_of(dir / "F", {{"BIG", 300 * kBlock}}); }

// 106 files of one byte: each a B file of one data sector and its T/S list.
void many_files(const fs::path& dir) {
  fs::create_directory(dir / "F");
  for (int i = 1; i <= 106; ++i) write_file(dir / "F" / ("F" + std::to_string(1000 + i)), Bytes{1});
}

std::string path_text(const fs::path& path) { return path.string(); }

struct Case {
  const char* name;
  std::function<void(const fs::path&)> setup;
  std::vector<std::string> args;
  int status;
  std::string err;   // standard error, whole
  std::string line;  // a line standard output holds exactly once (empty: none asserted)
};

std::vector<Case> cases() {
  const auto art = [](const fs::path& dir) { folder_of(dir / "ART", {{"SET.A", 5}}); };
  const auto previews = [](const fs::path& dir) {
    folder_of(dir / "ART", {{"SET.A", 5}, {"SET.A.png", 3}, {"SET.B", 5}, {"SET.B.PNG", 3}});
  };
  const std::string usage = "\n" + std::string(disk::kUsage);
  return {
      // The folder named for the image: before anything is read or said.
      {"no such folder", [](const fs::path& dir) { folder_of(dir / "F", {{"A", 1}}); fs::create_directory(dir / "F" / "SUB"); },
       {"-o", "nosuch/x.po", "F"}, 1, "pelnor-disk: nosuch: no such folder\n", ""},
      {"a folder as the image", [&](const fs::path& dir) { art(dir); fs::create_directory(dir / "out"); },
       {"-o", "out", "ART"}, 1,
       "pelnor-disk: out: is a folder; give an image name (" + path_text(fs::path("out") / "ART.po") + ")\n", ""},
      {"a folder as the DOS 3.3 image", [&](const fs::path& dir) { art(dir); fs::create_directory(dir / "out"); },
       {"--dos33", "--only", "other", "-o", "out", "ART"}, 1,
       "pelnor-disk: out: is a folder; give an image name (" + path_text(fs::path("out") / "ART.dsk") + ")\n", ""},
      // Too much for the size: what would hold it.
      {"too big for 140K", big_folder, {"--size", "140k", "F"}, 1,
       "pelnor-disk: F.po: needs 311 blocks; a 140K disk has 280: use --size 800k, or --split for 140K disks\n", ""},
      {"too big for a size by number", big_folder, {"--size", "300", "F"}, 1,
       "pelnor-disk: F.po: needs 311 blocks; a 300-block disk has 300: use --size 800k, or --split for 300-block "
       "disks\n",
       ""},
      // 1700 data blocks in a tree (7 index blocks and the master), 7 system
      // blocks, the folder's block: 1716.
      {"too big for 800K", [](const fs::path& dir) { folder_of(dir / "F", {{"BIG", 1700 * kBlock}}); },
       {"--size", "800k", "F"}, 1,
       "pelnor-disk: F.po: needs 1716 blocks; an 800K disk has 1600: use --size 32m, or --split for 800K disks\n", ""},
      {"too big for a DOS-order name", big_folder, {"-o", "F.dsk", "F"}, 1,
       "pelnor-disk: F.dsk: needs 311 blocks; a 140K disk has 280: use -o F.po for an 800K disk, or --split --size "
       "140k for 140K disks\n",
       ""},
      {"too many for a DOS 3.3 disk", many_files, {"--dos33", "--only", "other", "F"}, 1,
       "pelnor-disk: F.dsk: needs 106 files in 212 sectors; a DOS 3.3 disk holds 105 files and 528 sectors: use "
       "--split for several disks\n",
       ""},
      // A wrong command line: what is missing, status 2.
      {"--extract without DIR", {}, {"--extract", "x.po"}, 2, "pelnor-disk: --extract needs IMAGE and DIR" + usage, ""},
      {"--extract alone", {}, {"--extract"}, 2, "pelnor-disk: --extract needs IMAGE and DIR" + usage, ""},
      {"--list alone", {}, {"--list"}, 2, "pelnor-disk: --list needs IMAGE" + usage, ""},
      {"--check alone", {}, {"--check"}, 2, "pelnor-disk: --check needs IMAGE" + usage, ""},
      {"-o last", {}, {"F", "-o"}, 2, "pelnor-disk: -o needs IMAGE" + usage, ""},
      {"--size last", {}, {"F", "--size"}, 2,
       "pelnor-disk: --size needs a size (auto, 140k, 800k, 32m or a number of blocks)" + usage, ""},
      {"--volume last", {}, {"F", "--volume"}, 2,
       "pelnor-disk: --volume needs a NAME (with --dos33 a number from 1 to 254)" + usage, ""},
      {"--only last", {}, {"F", "--only"}, 2,
       "pelnor-disk: --only needs KINDS (sheets, copies, bitmaps, other, comma-separated)" + usage, ""},
      {"an unknown option", {}, {"--bogus", "F"}, 2, "pelnor-disk: --bogus: unknown option (pelnor-disk --help lists every option)" + usage, ""},
      // The catalog's full pathnames, the volume first.
      {"--list", [&](const fs::path& dir) { art(dir); ASSERT_EQ(run_disk(dir, {"--volume", "CLIP", "-o", "C.po", "ART"}).status, 0); },
       {"--list", "C.po"}, 0, "", "\n/CLIP/ART/SET.A                  BIN"},
      // The viewer's pictures are left out of a folder, unless asked for.
      {"a preview left out", [](const fs::path& dir) { folder_of(dir / "ART", {{"SET.A", 5}, {"SET.A.png", 3}}); },
       {"ART"}, 0, "", "ART: left out SET.A.png, a picture pelnor-view made (--only other takes it)\n"},
      {"previews left out", previews, {"ART"}, 0, "",
       "ART: left out 2 pictures pelnor-view made, SET.A.png to SET.B.PNG (--only other takes them)\n"},
      {"previews taken by --only other", previews, {"-v", "--only", "other", "ART"}, 0, "",
       "/ART/ART/SET.B.PNG: 1 block\n"},
      // The default name at a size MAME takes as .2mg.
      {"800K under the default name", big_folder, {"F"}, 0, "", "F.po: 800K; MAME takes 800K disks as .2mg: -o F.2mg\n"},
      {"800K split under the default name", [](const fs::path& dir) {
         folder_of(dir / "F", {{"A", 1000 * kBlock}, {"B", 1000 * kBlock}}); },
       {"--split", "--size", "800k", "F"}, 0, "", "F.1.po: 800K; MAME takes 800K disks as .2mg: -o F.2mg\n"},
      // -v: each file written or extracted.
      {"-v writing", art, {"-v", "ART"}, 0, "", "/ART/ART/SET.A: 1 block\n"},
      {"-v writing a DOS 3.3 disk", art, {"-v", "--dos33", "--only", "other", "ART"}, 0, "", "ART.dsk: SET.A: 2 sectors\n"},
      {"-v extracting", [&](const fs::path& dir) { art(dir); ASSERT_EQ(run_disk(dir, {"ART"}).status, 0); },
       {"-v", "--extract", "ART.po", "out"}, 0, "", path_text(fs::path("out") / "ART" / "SET.A") + ": 5 bytes\n"},
  };
}

TEST(DiskMessages, EachSaysWhatHappenedAndWhatToDo) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.setup) c.setup(dir.path());
    const std::vector<std::string> before = entries_of(dir.path());
    const ProgramRun run = run_disk(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.line.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(occurrences(run.out, c.line), 1u) << run.out;
    }
    if (c.status != 0) {
      EXPECT_EQ(entries_of(dir.path()), before) << "a failure leaves everything as it was";
    }
  }
}

// Only the sizes the README's table gives another form for are named.
TEST(DiskMessages, OnlyTheSizesMameTakesAsTwoImgAreNamed) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } quiet_about_form[] = {
      {"140K", {"ART"}},
      {"a name given", {"-o", "ART.po", "--size", "800k", "ART"}},
      {"a .2mg", {"-o", "ART.2mg", "--size", "800k", "ART"}},
      {"a size by number", {"--size", "2000", "ART"}},
  };
  for (const auto& c : quiet_about_form) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    folder_of(dir / "ART", {{"SET.A", 5}});
    const ProgramRun run = run_disk(dir.path(), c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("MAME"), std::string::npos) << run.out;
  }
  TempDir dir;
  folder_of(dir / "ART", {{"SET.A", 5}});
  const ProgramRun hard = run_disk(dir.path(), {"--size", "32m", "ART"});
  ASSERT_EQ(hard.status, 0) << hard.err;
  EXPECT_EQ(occurrences(hard.out, "ART.po: 32M; MAME takes hard disks as .2mg: -o ART.2mg\n"), 1u) << hard.out;
}

// -q: nothing but errors, and what was asked for (the listing); the work is
// the same.
TEST(DiskMessages, QuietSaysNothingButErrors) {
  TempDir dir;
  folder_of(dir / "ART", {{"SET.A", 5}, {"SET.A.png", 3}});
  fs::create_directory(dir / "ART" / "SUB");
  const ProgramRun write = run_disk(dir.path(), {"-q", "--size", "800k", "ART"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "");
  EXPECT_EQ(write.err, "");
  EXPECT_NE(read_back(dir / "ART.po").find("/ART/SET.A"), nullptr);
  const ProgramRun check = run_disk(dir.path(), {"-q", "--check", "ART.po"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "ART.po", "out"});
  EXPECT_EQ(extract.status, 0);
  EXPECT_EQ(extract.out, "");
  EXPECT_EQ(read_file(dir / "out" / "ART" / "SET.A"), Bytes(5, 0x41));
  const ProgramRun list = run_disk(dir.path(), {"-q", "--list", "ART.po"});
  EXPECT_EQ(list.out, run_disk(dir.path(), {"--list", "ART.po"}).out);
  const ProgramRun failing = run_disk(dir.path(), {"-q", "-o", "nosuch/x.po", "ART"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.err, "pelnor-disk: nosuch: no such folder\n");
}

// -v adds a line for every file and takes none away. A sheet (SET.A)
// comes first, with its set; the other files by name.
TEST(DiskMessages, VerboseNamesEveryFileAndKeepsTheRest) {
  TempDir dir;
  folder_of(dir / "ART", {{"SET.A", 8192}, {"ONE", 0}, {"TWO", 513}});
  const ProgramRun normal = run_disk(dir.path(), {"-o", "N.po", "ART"});
  const ProgramRun verbose = run_disk(dir.path(), {"-v", "-o", "V.po", "ART"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_EQ(verbose.out, "/ART/ART: 3 files\n/ART/ART/SET.A: 17 blocks\n/ART/ART/ONE: 1 block\n"
                         "/ART/ART/TWO: 3 blocks\nV.po: volume /ART, 140K (280 blocks), 29 used, 251 free\n");
  EXPECT_EQ(normal.out, "/ART/ART: 3 files\nN.po: volume /ART, 140K (280 blocks), 29 used, 251 free\n");
  for (const char* mode : {"--list", "--check"}) {
    EXPECT_EQ(run_disk(dir.path(), {"-v", mode, "V.po"}).out, run_disk(dir.path(), {mode, "V.po"}).out) << mode;
  }
}

}  // namespace
}  // namespace pelnor::testing
