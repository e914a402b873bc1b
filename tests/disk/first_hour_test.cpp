// pelnor-disk as a new user meets it in the first hour, one table of real
// runs in a scratch folder: a wrong command line is status 2 with the
// reason and the usage; a reading command given a library, a picture, a
// folder or any other file that is no disk image says what it is and what
// to do, and touches nothing; a folder's pictures are called pictures
// pelnor-view made only when they carry its mark; counts are singular for
// one; a file too large for every volume of a split set is told what holds it.
#include <gtest/gtest.h>

#include <functional>

#include "disk/options.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

// What a user has after the README's first steps, and a few files of their own.
void first_hour_scene(const fs::path& dir) {
  write_named_library(dir / "SAMPLE", 3, 7);
  ASSERT_EQ(run_pelnor(dir, {"SAMPLE"}).status, 0);
  write_file(dir / "SAMPLE" / "SET.A.png", viewer_png());  // pelnor-view SAMPLE/SET.A
  write_named_library(dir / "ART", 2, 9);                  // a library never converted
  write_file(dir / "photo.png", user_png());
  write_file(dir / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  write_file(dir / "BAD.po", Bytes{'h', 'e', 'l', 'l', 'o', '!'});  // named as an image: damaged
  fs::create_directory(dir / "mypics");
  write_file(dir / "mypics" / "a.png", user_png());
  write_file(dir / "mypics" / "b.png", user_png());
  fs::create_directory(dir / "ONE");
  write_file(dir / "ONE" / "README", Bytes{'h', 'e', 'l', 'l', 'o'});
  ASSERT_EQ(run_disk(dir, {"ONE"}).status, 0);
  // 300 data blocks in a tree (2 index blocks and the master): 303 blocks.
  fs::create_directory(dir / "F");
  write_file(dir / "F" / "BIG", Bytes(300 * kBlock, 7));
}

std::string path_text(const fs::path& path) { return path.string(); }

struct Row {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string err;   // standard error, whole
  std::string out;   // standard output: whole, or with `line_only` a line it holds once
  bool line_only = false;
  std::function<void(const fs::path&)> more = {};  // added to the scene first
};

std::size_t occurrences(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

std::vector<Row> rows() {
  const std::string usage = "\n" + std::string(disk::kUsage);
  std::vector<Row> rows = {
      // A wrong command line: status 2, the reason, the usage.
      {"a wrong option", {"--bogus", "SAMPLE"}, 2, "pelnor-disk: --bogus: unknown option (pelnor-disk --help lists every option)" + usage, ""},
      {"a missing value", {"SAMPLE", "--size"}, 2,
       "pelnor-disk: --size needs a size (auto, 140k, 800k, 32m or a number of blocks)" + usage, ""},
      {"a bad value", {"--size", "3", "SAMPLE"}, 2,
       "pelnor-disk: --size takes auto, 140k, 800k, 32m or a number of blocks from 280 to 65535, not \"3\"" + usage, ""},
      {"no SOURCE", {}, 2, "pelnor-disk: no SOURCE given" + usage, ""},
      {"two commands", {"--list", "ONE.po", "--check", "ONE.po"}, 2,
       "pelnor-disk: --check: only one of --list, --check, --extract, --help, --version" + usage, ""},
      {"a name and a size that disagree", {"-o", "X.dsk", "--size", "800k", "SAMPLE"}, 2,
       "pelnor-disk: -o X.dsk: a .do or .dsk image is a 140K disk (280 blocks) in DOS sector order, not 1600 blocks; "
       "name it .po, .hdv or .2mg for another size" + usage,
       ""},
      // A split set: a file no volume of the size holds is told what does.
      {"too large for a split set", {"--split", "--size", "140k", "F"}, 1,
       "pelnor-disk: F.po: F/BIG needs 303 blocks, an empty volume has room for 272: a larger --size (800k) holds it\n",
       ""},
      {"too large for a split set of .dsk images", {"-o", "F.dsk", "--split", "--size", "140k", "F"}, 1,
       "pelnor-disk: F.dsk: F/BIG needs 303 blocks, an empty volume has room for 272: a larger --size (800k) holds "
       "it, named -o F.po\n",
       ""},
      // One file is one file.
      {"--check of a one-file disk", {"--check", "ONE.po"}, 0, "",
       "ONE.po: /ONE: 280 blocks, 271 free, 1 file: no problems found\n"},
      {"--extract of a one-file disk", {"--extract", "ONE.po", "out"}, 0, "", "ONE.po: 1 file extracted into out\n"},
      {"a one-file volume", {"-o", "TWO.po", "ONE"}, 0, "", "/ONE/ONE: 1 file\n", true},
      {"a one-file DOS 3.3 disk", {"--dos33", "--only", "other", "ONE"}, 0, "",
       "ONE.dsk: DOS 3.3 volume 254, 1 file, 2 sectors used, 526 free\n"},
      {"a one-file DOS 3.3 set", {"--dos33", "--split", "--only", "other", "-o", "S.dsk", "ONE"}, 0, "",
       "S.1.dsk: DOS 3.3 volume 254, 1 file, README, 2 sectors used, 526 free\n"},
      // Only the pictures pelnor-view made are called so.
      {"the user's own pictures", {"mypics"}, 0, "",
       "mypics: left out 2 pictures, a.png to b.png (--only other takes them; pelnor-make -o LIB mypics makes "
       "graphics of them)\n",
       true},
      {"a picture pelnor-view made", {"SAMPLE"}, 0, "",
       "SAMPLE: left out SET.A.png, a picture pelnor-view made (--only other takes it)\n", true},
      {"the user's picture in a folder pelnor wrote", {"SAMPLE"}, 0, "",
       "SAMPLE: left out photo.png, a picture (--only other takes it; pelnor-make -o LIB " +
           path_text(fs::path("SAMPLE") / "photo.png") + " makes a graphic of it)\n",
       true, [](const fs::path& dir) { write_file(dir / "SAMPLE" / "photo.png", user_png()); }},
  };
  // Every reading command, given what is no image: what it is, what to do.
  const std::vector<std::pair<std::string, std::string>> not_images = {
      {"SAMPLE.DAT", "a library, not a disk image (pelnor-disk SAMPLE.DAT makes one)"},
      {"SAMPLE.NAM", "a library's name file, not a disk image (pelnor-disk SAMPLE.DAT makes one)"},
      {"ART", "a library, not a disk image (pelnor-disk ART makes one)"},
      {"SAMPLE", "a folder, not a disk image (pelnor-disk SAMPLE makes one)"},
      {"photo.png", "a PNG picture, not a disk image (pelnor-make -o LIB photo.png makes a library of it)"},
      {"SAMPLE/SET.A.png", "a picture pelnor-view made, not a disk image (pelnor-disk SAMPLE makes one of its folder)"},
      {"SAMPLE/SET.A", "a sheet pelnor wrote, not a disk image (pelnor-disk SAMPLE makes one of its folder)"},
      {"notes.txt", "not a disk image: it holds no ProDOS volume or DOS 3.3 disk (6 bytes)"},
      // Named as an image: a damaged one, in the reader's words.
      {"BAD.po", "size is not a whole number of 512-byte blocks"},
  };
  for (const auto& [file, said] : not_images) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--list", file}, {"--check", file}, {"--extract", file, "out"}}) {
      rows.push_back({"a reading command given what is no image", command, 1,
                      "pelnor-disk: " + file + ": " + said + "\n", ""});
    }
  }
  return rows;
}

TEST(DiskFirstHour, EachRowSaysWhatItIsAndWhatToDo) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(std::string(row.what) + ": " + (row.args.empty() ? "" : row.args.front()) +
                 (row.args.size() > 1 ? " " + row.args[1] : ""));
    TempDir dir;
    first_hour_scene(dir.path());
    if (row.more) row.more(dir.path());
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_disk(dir.path(), row.args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.err);
    if (row.line_only) {
      EXPECT_EQ(occurrences(run.out, row.out), 1u) << run.out;
    } else {
      EXPECT_EQ(run.out, row.out);
    }
    if (row.status != 0) {
      EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "a refusal leaves every file as it was";
    }
  }
}

}  // namespace
}  // namespace pelnor::testing
