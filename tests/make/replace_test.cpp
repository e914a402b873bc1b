// What -o LIB may replace, and how the files land. An earlier LIB.DAT /
// LIB.NAM goes only when it is a library and no SOURCE's file by any name
// (a hard or symbolic link, a file of a folder SOURCE, a case the library
// finder takes), nor the library beside a folder SOURCE of its stem, unless
// --overwrite says so; and the pair, or a --split set, lands whole or not at
// all. Every attack leaves every byte of the scratch folder as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "io/host_files.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string kFullDisk = "There is not enough space on the disk";
#else
const std::string kFullDisk = std::strerror(ENOSPC);
#endif

const std::string kGoOn = " (give -o another name, or --overwrite to replace it)";
const std::string kOtherName = " (give -o another name)";

std::vector<std::string> names_of(std::size_t count, const char* stem) {
  std::vector<std::string> names;
  for (std::size_t k = 1; k <= count; ++k) names.push_back(stem + std::to_string(k));
  return names;
}

// The user's earlier library LIB (14 graphics, mixed-case names) and a picture to make a new one of.
void user_library(const TempDir& dir) {
  write_library(dir / "LIB", random_library(14, 7), names_of(14, "Old "));
  write_file(dir / "photo.pgm", concat({Bytes{'P', '5', ' ', '8', '8', ' ', '5', '2', ' ', '2', '5', '5', '\n'},
                                        Bytes(88 * 52, 0)}));
}

// Fourteen distinct graphics, so a converted folder gives each back under its own name.
std::vector<Bytes> sample_graphics() {
  std::vector<Bytes> graphics;
  for (std::uint32_t k = 0; k < 14; ++k) graphics.push_back(random_record(100 + k));
  return graphics;
}

// The library SAMPLE and, beside it, the folder pelnor converted it to.
void converted_sample(const TempDir& dir) {
  write_library(dir / "SAMPLE", sample_graphics(), names_of(14, "Circle "));
  ASSERT_EQ(run_pelnor(dir.path(), {"SAMPLE"}).status, 0);
}

// An earlier --split set of two parts, and a library of 600 graphics, three parts' worth.
void earlier_set(const TempDir& dir) {
  write_library(dir / "LIB.1", random_library(291, 1), names_of(291, "A"));
  write_library(dir / "LIB.2", random_library(100, 2), names_of(100, "B"));
  write_library(dir / "BIG", random_library(600, 9), names_of(600, "N"));
}

struct Attack {
  const char* what;
  void (*arrange)(const TempDir&);
  std::vector<std::string> args;  // "%" stands for the scratch folder
  const char* renames;            // a rename the host layer fails (the run is then in this process), or ""
  std::string err;                // the whole of standard error, "%" as in args
};

std::string in_folder(const std::string& text, const std::string& folder) {
  std::string out;
  for (const char c : text) out += c == '%' ? folder : std::string(1, c);
  return out;
}

void expect_untouched(const Attack& attack) {
  SCOPED_TRACE(attack.what);
  TempDir dir;
  attack.arrange(dir);
  if (::testing::Test::HasFatalFailure()) return;
  if (fs::exists(dir / "LIB.DAT")) fs::create_hard_link(dir / "LIB.DAT", dir / "KEEP.DAT");
  const auto before = snapshot_tree(dir.path());
  const bool here = *attack.renames != '\0';
  // In this process the paths are the scratch folder's own; the real program runs in it.
  const std::string folder = here ? (dir.path() / "").string() : "";
  std::vector<std::string> args;
  for (const std::string& arg : attack.args) args.push_back(in_folder(arg, folder));
  ProgramRun run;
  if (here) {
    fail_renames_onto(attack.renames);
    run = run_make_here(args);
    fail_renames_onto("");
  } else {
    run = run_make(dir.path(), args);
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, in_folder(attack.err, folder));
  EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "the folder changed";
  if (fs::exists(dir / "KEEP.DAT")) {
    EXPECT_TRUE(fs::equivalent(dir / "LIB.DAT", dir / "KEEP.DAT")) << "LIB.DAT is the very file it was";
  }
}

TEST(MakeReplace, NothingOfTheUsersIsReplacedUnaskedOrLeftHalfDone) {
  const Attack attacks[] = {
      {"the .NAM cannot be put in place once the .DAT is", user_library, {"-o", "%LIB", "%photo.pgm"}, "LIB.NAM",
       "pelnor-make: %LIB.NAM: cannot be put in place: " + kFullDisk + "\npelnor-make: nothing written\n"},
      {"the .DAT cannot be put in place", user_library, {"-o", "%LIB", "%photo.pgm"}, "LIB.DAT",
       "pelnor-make: %LIB.DAT: cannot be put in place: " + kFullDisk + "\npelnor-make: nothing written\n"},
      {"the library beside the folder SOURCE it was converted to", converted_sample, {"-o", "SAMPLE", "SAMPLE"}, "",
       "pelnor-make: SAMPLE.DAT: belongs to the library beside the folder SOURCE SAMPLE, not replaced" + kGoOn +
           "\npelnor-make: SAMPLE.NAM: belongs to the library beside the folder SOURCE SAMPLE, not replaced" + kGoOn +
           "\npelnor-make: nothing written\n"},
      {"the same, named otherwise", converted_sample, {"-o", "./SAMPLE.NAM", "SAMPLE/"}, "",
       "pelnor-make: ./SAMPLE.DAT: belongs to the library beside the folder SOURCE SAMPLE/, not replaced" + kGoOn +
           "\npelnor-make: ./SAMPLE.NAM: belongs to the library beside the folder SOURCE SAMPLE/, not replaced" +
           kGoOn + "\npelnor-make: nothing written\n"},
      {"a text file named LIB.DAT",
       [](const TempDir& dir) {
         user_library(dir);
         fs::remove(dir / "LIB.NAM");
         write_file(dir / "LIB.DAT", Bytes{'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'});
       },
       {"-o", "LIB", "photo.pgm"}, "",
       "pelnor-make: LIB.DAT: is not a library's data file (9 bytes, not whole 572-byte records), not replaced" + kGoOn +
           "\npelnor-make: nothing written\n"},
      {"a .NAM of broken records beside a whole .DAT",
       [](const TempDir& dir) {
         user_library(dir);
         write_file(dir / "LIB.NAM", Bytes(17, 'x'));
       },
       {"-o", "LIB", "photo.pgm"}, "",
       "pelnor-make: LIB.NAM: is not a library's name file (17 bytes, not whole 16-byte records), not replaced" + kGoOn +
           "\npelnor-make: nothing written\n"},
      {"a SOURCE by hard links",
       [](const TempDir& dir) {
         user_library(dir);
         fs::create_hard_link(dir / "LIB.DAT", dir / "ALIAS.DAT");
         fs::create_hard_link(dir / "LIB.NAM", dir / "ALIAS.NAM");
       },
       {"-o", "LIB", "ALIAS", "photo.pgm"}, "",
       "pelnor-make: LIB.DAT: is a file of the SOURCE ALIAS, not replaced" + kOtherName +
           "\npelnor-make: LIB.NAM: is a file of the SOURCE ALIAS, not replaced" + kOtherName +
           "\npelnor-make: nothing written\n"},
      {"a SOURCE by hard links, with --overwrite",
       [](const TempDir& dir) {
         user_library(dir);
         fs::create_hard_link(dir / "LIB.NAM", dir / "ALIAS.NAM");
         write_file(dir / "ALIAS.DAT", random_record(1));
       },
       {"-o", "LIB", "--overwrite", "ALIAS", "photo.pgm"}, "",
       "pelnor-make: LIB.NAM: is a file of the SOURCE ALIAS, not replaced" + kOtherName +
           "\npelnor-make: nothing written\n"},
      {"a file of a folder SOURCE, passed over by size",
       [](const TempDir& dir) {
         user_library(dir);
         fs::create_directory(dir / "F");
         write_file(dir / "F" / "clip", random_record(5));
         fs::create_hard_link(dir / "LIB.DAT", dir / "F" / "KEPT");
       },
       {"-o", "LIB", "--overwrite", "F"}, "",
       "pelnor-make: LIB.DAT: is a file of the SOURCE F, not replaced" + kOtherName + "\npelnor-make: nothing written\n"},
#ifndef _WIN32
      {"a SOURCE by a symbolic link",
       [](const TempDir& dir) {
         user_library(dir);
         fs::create_symlink("LIB.DAT", dir / "ALIAS.DAT");
       },
       {"-o", "LIB", "ALIAS.DAT", "photo.pgm"}, "",
       "pelnor-make: LIB.DAT: is a file of the SOURCE ALIAS.DAT, not replaced" + kOtherName +
           "\npelnor-make: nothing written\n"},
      {"a file a link in a folder SOURCE leads to",
       [](const TempDir& dir) {
         user_library(dir);
         fs::create_directory(dir / "F");
         write_file(dir / "F" / "clip", random_record(5));
         fs::create_symlink("../LIB.NAM", dir / "F" / "names");
       },
       {"-o", "LIB", "F"}, "",
       "pelnor-make: LIB.NAM: is a file of the SOURCE F, not replaced" + kOtherName + "\npelnor-make: nothing written\n"},
#endif
      {"a --split set whose last rename fails", earlier_set, {"-o", "%LIB", "--split", "%BIG"}, "LIB.3.NAM",
       "pelnor-make: %LIB.3.NAM: cannot be put in place: " + kFullDisk + "\npelnor-make: nothing written\n"},
      {"a --split set whose second part's .DAT cannot go in", earlier_set, {"-o", "%LIB", "--split", "%BIG"},
       "LIB.2.DAT", "pelnor-make: %LIB.2.DAT: cannot be put in place: " + kFullDisk + "\npelnor-make: nothing written\n"},
      {"a --split set with a folder where a later part goes",
       [](const TempDir& dir) {
         earlier_set(dir);
         fs::create_directory(dir / "LIB.3.NAM");
       },
       {"-o", "LIB", "--split", "BIG"}, "",
       "pelnor-make: LIB.3.NAM: is a folder, not replaced" + kOtherName + "\npelnor-make: nothing written\n"},
      {"a --split set with no library where a later part goes",
       [](const TempDir& dir) {
         earlier_set(dir);
         write_file(dir / "LIB.2.NAM", Bytes{'x'});
       },
       {"-o", "LIB", "--split", "BIG"}, "",
       "pelnor-make: LIB.2.NAM: is not a library's name file (1 bytes, not whole 16-byte records), not replaced" +
           kGoOn + "\npelnor-make: nothing written\n"},
  };
  for (const Attack& attack : attacks) expect_untouched(attack);
}

// The folder after a run that replaced `replaced` with their new bytes: every other entry as it was.
void expect_replaced(const std::map<std::string, std::string>& before, const TempDir& dir,
                     const std::map<std::string, Bytes>& replaced) {
  auto expected = before;
  for (const auto& [name, bytes] : replaced) expected[name] = "file " + std::string(bytes.begin(), bytes.end());
  EXPECT_TRUE(snapshot_tree(dir.path()) == expected) << "only the library's files changed, and no backup is left";
}

TEST(MakeReplace, OverwriteReplacesWhatIsNoLibraryAndTheLibraryBesideAFolder) {
  {
    SCOPED_TRACE("a text file named LIB.DAT");
    TempDir dir;
    write_file(dir / "LIB.DAT", Bytes{'n', 'o', 't', 'e', 's'});
    write_file(dir / "clip", random_record(4));
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "LIB", "--overwrite", "clip"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expect_replaced(before, dir, {{"LIB.DAT", random_record(4)}, {"LIB.NAM", name_record("clip")}});
  }
  {
    SCOPED_TRACE("the library beside its converted folder");
    TempDir dir;
    converted_sample(dir);
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"--overwrite", "-o", "SAMPLE", "SAMPLE"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.find("SAMPLE.DAT, SAMPLE.NAM: 14 graphics (14 named)\n") != std::string::npos) << run.out;
    Bytes names;  // the picture copies' names
    for (const std::string& name : names_of(14, "CIRCLE.")) names = concat({names, name_record(name)});
    expect_replaced(before, dir, {{"SAMPLE.DAT", concat(sample_graphics())}, {"SAMPLE.NAM", names}});
  }
}

TEST(MakeReplace, AnEarlierLibraryOrSetIsReplacedWholeWithNoBackupLeft) {
  TempDir dir;
  earlier_set(dir);
  write_library(dir / "LIB", random_library(3, 4), {"a", "b", "c"});
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "LIB", "--split", "BIG"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Bytes> big = random_library(600, 9);
  const std::vector<std::string> names = names_of(600, "N");
  std::map<std::string, Bytes> replaced;
  for (std::size_t part = 0; part < 3; ++part) {
    const std::string stem = "LIB." + std::to_string(part + 1);
    Bytes data, name_file;
    for (std::size_t k = part * 291; k < std::min<std::size_t>(600, (part + 1) * 291); ++k) {
      data = concat({data, big[k]});
      name_file = concat({name_file, name_record(names[k])});
    }
    replaced[stem + ".DAT"] = data;
    replaced[stem + ".NAM"] = name_file;
  }
  expect_replaced(before, dir, replaced);
}

// A library found as LIB.dat / LIB.nam is the library LIB: written over
// only as LIB.DAT would be, and on a file system that folds case, lib and
// LIB are one.
TEST(MakeReplace, TheCasesTheLibraryFinderTakesAreTheSameLibrary) {
  TempDir dir;
  write_file(dir / "LIB.dat", concat(random_library(2, 6)));
  write_file(dir / "LIB.nam", concat({name_record("one"), name_record("two")}));
  const bool folds = fs::exists(dir / "LIB.DAT");
  const std::string data = folds ? "LIB.DAT" : "LIB.dat";
  const std::string names = folds ? "LIB.NAM" : "LIB.nam";
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "LIB", "LIB"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelnor-make: " + data + ": is a file of the SOURCE LIB, not replaced" + kOtherName +
                         "\npelnor-make: " + names + ": is a file of the SOURCE LIB, not replaced" + kOtherName +
                         "\npelnor-make: nothing written\n");
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);

  const ProgramRun other_case = run_make(dir.path(), {"-o", "lib", "LIB.dat"});
  if (folds) {
    EXPECT_EQ(other_case.status, 1);
    EXPECT_EQ(other_case.err, "pelnor-make: lib.DAT: is a file of the SOURCE LIB.dat, not replaced" + kOtherName +
                                  "\npelnor-make: lib.NAM: is a file of the SOURCE LIB.dat, not replaced" + kOtherName +
                                  "\npelnor-make: nothing written\n");
    EXPECT_TRUE(snapshot_tree(dir.path()) == before);
  } else {
    ASSERT_EQ(other_case.status, 0) << other_case.err;
    expect_replaced(before, dir, {{"lib.DAT", read_file(dir / "LIB.dat")}, {"lib.NAM", read_file(dir / "LIB.nam")}});
  }
}

#ifndef _WIN32
// A file the system will not let go of (immutable; likewise another user's
// file in a sticky folder) is found out before the first new file lands.
// Only root can make a file immutable, so elsewhere this is skipped.
TEST(MakeReplace, AFileThatCannotBeGivenUpStopsTheRunBeforeAnythingLands) {
  TempDir dir;
  user_library(dir);
  const std::string names = (dir / "LIB.NAM").string();
  if (std::system(("chattr +i '" + names + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i is not possible here";
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "LIB", "photo.pgm"});
  ASSERT_EQ(std::system(("chattr -i '" + names + "'").c_str()), 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelnor-make: LIB.NAM: cannot be replaced: " + std::string(std::strerror(EPERM)) +
                         "\npelnor-make: nothing written\n");
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}
#endif

}  // namespace
}  // namespace pelnor::testing
