// Hostile command lines and file systems: each gives a clear message and the
// right status, leaves no partial file, touches nothing outside the output
// directory and leaves the inputs as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "driver/conversion_run.hpp"
#include "driver/conversion_support.hpp"
#include "io/host_files.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

// The library the runs convert: graphics 1-12 fill sets A and B, 13-20 set C.
const std::vector<Bytes>& scratch_graphics() {
  static const std::vector<Bytes> graphics = random_library(20, 31);
  return graphics;
}

std::vector<Bytes> first(std::size_t count) {
  const std::vector<Bytes>& all = scratch_graphics();
  return {all.begin(), all.begin() + static_cast<long>(count)};
}

// Names for graphics 1-3, all in set A.
Bytes scratch_names() { return name_file({"one", "two", "three"}); }

// An entry of a directory as far as a run could change it: its kind, and the
// bytes of a file (under "") or the files below a directory.
struct Entry {
  fs::file_type type = fs::file_type::none;
  Tree contents;
  bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> entries(const fs::path& dir) {
  std::map<std::string, Entry> all;
  for (const auto& item : fs::directory_iterator(dir)) {
    Entry entry{item.symlink_status().type(), {}};
    if (entry.type == fs::file_type::regular) entry.contents[""] = read_file(item.path());
    if (entry.type == fs::file_type::directory) entry.contents = read_tree(item.path());
    all[item.path().filename().string()] = entry;
  }
  return all;
}

class ScratchRunTest : public ::testing::Test {
 protected:
  // The conversion run in this process, in the scratch directory, with every
  // write to `full_file` failing as on a full disk: no file system can be
  // made to fail one file of a run on demand.
  ProgramRun run_here(const std::string& argument, const char* full_file) {
    const fs::path was = fs::current_path();
    fs::current_path(tmp_.path());
    fail_writes_onto(full_file);
    std::FILE* console = std::tmpfile();
    const char* argv[] = {"pelnor", argument.c_str(), nullptr};
    ProgramRun run;
    run.status = run_conversion(2, argv, console);
    fail_writes_onto("");
    fs::current_path(was);
    std::rewind(console);
    for (int c; (c = std::fgetc(console)) != EOF;) run.out += static_cast<char>(c);
    std::fclose(console);
    return run;
  }

  // Runs pelnor on `argument` in the scratch directory (in this process when
  // `full_file` is given), and checks that every entry there but `output_dir`
  // is as it was and that `output_dir` is the only new one.
  ProgramRun run_checked(const std::string& argument, const std::string& output_dir,
                         const char* console = nullptr, const char* full_file = nullptr) {
    std::map<std::string, Entry> before = entries(tmp_.path());
    before.erase(output_dir);
    const ProgramRun r =
        full_file != nullptr ? run_here(argument, full_file) : run_pelnor(tmp_.path(), {argument}, console);
    const std::map<std::string, Entry> after = entries(tmp_.path());
    for (const auto& [name, entry] : before) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == entry) << name << " changed";
    }
    for (const auto& [name, entry] : after) {
      EXPECT_TRUE(before.count(name) == 1 || name == output_dir) << name << " appeared";
    }
    return r;
  }

  TempDir tmp_;
};

class HostileInputTest : public ScratchRunTest {
 protected:
  // Writes graphics 1-12 and their names under `base` and runs pelnor on
  // `argument`, with the checks of run_checked.
  ProgramRun convert(const std::string& base, const std::string& argument, const char* console = nullptr) {
    write_file(tmp_ / (base + ".DAT"), concat(first(12)));
    write_file(tmp_ / (base + ".NAM"), scratch_names());
    return run_checked(argument, base, console);
  }

  Tree expected_outputs() {
    const std::vector<Bytes>& graphics = scratch_graphics();
    Tree expected = model_sheets(first(12));
    add_picture_files(expected, "ONE", graphics[0]);
    add_picture_files(expected, "TWO", graphics[1]);
    add_picture_files(expected, "THREE", graphics[2]);
    return expected;
  }
};

TEST_F(HostileInputTest, OddCharactersInTheArgumentAreTakenAsTheyStand) {
#ifdef _WIN32
  // Windows file names hold no control characters or quotes, and bytes past
  // ASCII depend on the code page.
  const std::string bases[] = {"my library", "-dash", "semi;colon $(echo no)"};
#else
  const std::string bases[] = {
      "my library", "line\nbreak", std::string("ctl\x01\x1b[0m"), "caf\xc3\xa9 \xff\xfe",
      "-dash", "semi;colon $(echo no)", "quote\"'",
  };
#endif
  for (const std::string& base : bases) {
    const ProgramRun r = convert(base, base + ".DAT");
    EXPECT_EQ(r.status, 0) << base;
    EXPECT_EQ(r.out, banner() + directory_line(base) + closing(2, 3)) << base;
    EXPECT_TRUE(read_tree(tmp_ / base) == expected_outputs()) << base;
    fs::remove_all(literal_path(tmp_ / base));
    fs::remove(tmp_ / (base + ".DAT"));
    fs::remove(tmp_ / (base + ".NAM"));
  }
}

TEST_F(HostileInputTest, ArgumentThatNamesADirectory) {
  fs::create_directory(tmp_ / "FOLDER");
  const ProgramRun r = run_pelnor(tmp_.path(), {"FOLDER"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to open FOLDER.DAT.\n");
  EXPECT_TRUE(fs::is_empty(tmp_ / "FOLDER"));
}

// A data file that is a FIFO would hold the run forever, and a device feed it
// without end: neither is opened as a library. A name file of that kind is
// one that cannot be opened, and the run goes on without names.
TEST_F(HostileInputTest, AFifoOrDeviceIsNoLibrary) {
#ifdef _WIN32
  GTEST_SKIP() << "needs mkfifo and /dev/zero";
#else
  ASSERT_EQ(::mkfifo((tmp_ / "PIPE.DAT").c_str(), 0644), 0);
  const ProgramRun fifo = run_pelnor(tmp_.path(), {"PIPE"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.out, banner() + "Unable to open PIPE.DAT.\n");
  EXPECT_EQ(fifo.err, "pelnor: PIPE.DAT: is a FIFO, not a file\n");
  fs::create_symlink("/dev/zero", tmp_ / "ZERO.DAT");
  const ProgramRun device = run_pelnor(tmp_.path(), {"ZERO"});
  EXPECT_EQ(device.status, 1);
  EXPECT_NE(device.out.find("Unable to open ZERO.DAT.\n"), std::string::npos) << device.out;
  EXPECT_EQ(device.err, "pelnor: ZERO.DAT: is a device, not a file\n");
  write_file(tmp_ / "LIB.DAT", concat(first(3)));
  ASSERT_EQ(::mkfifo((tmp_ / "LIB.NAM").c_str(), 0644), 0);
  const ProgramRun names = run_pelnor(tmp_.path(), {"LIB"});
  EXPECT_EQ(names.status, 1);
  EXPECT_NE(names.out.find("Unable to open LIB.NAM.\n"), std::string::npos) << names.out;
  EXPECT_EQ(names.err, "pelnor: LIB.NAM: is a FIFO, not a file\n");
  EXPECT_TRUE(fs::exists(tmp_ / "LIB" / "SET.A"));
#endif
}

// What stands in the output directory under an output's name is never
// written through: a link is replaced itself, a hard link broken, and a
// FIFO refused without waiting for a reader.
TEST_F(HostileInputTest, NothingIsWrittenThroughWhatIsInTheOutputDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links and mkfifo";
#else
  fs::create_directories(tmp_ / "elsewhere");
  const Bytes keep{'k', 'e', 'e', 'p'};
  write_file(tmp_ / "elsewhere" / "LINKED", keep);
  write_file(tmp_ / "elsewhere" / "HARD", keep);
  fs::create_directories(tmp_ / "LIB");
  fs::create_symlink("../elsewhere/LINKED", tmp_ / "LIB" / "SET.A");
  fs::create_hard_link(tmp_ / "elsewhere" / "HARD", tmp_ / "LIB" / "ONE");
  ASSERT_EQ(::mkfifo((tmp_ / "LIB" / "TWO.RAG").c_str(), 0644), 0);
  write_file(tmp_ / "LIB.DAT", concat(first(12)));
  write_file(tmp_ / "LIB.NAM", scratch_names());
  const ProgramRun r = run_pelnor(tmp_.path(), {"LIB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Unable to create TWO.RAG.\n"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(tmp_ / "elsewhere" / "LINKED"), keep);
  EXPECT_EQ(read_file(tmp_ / "elsewhere" / "HARD"), keep);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(tmp_ / "LIB" / "SET.A")));
  EXPECT_EQ(read_file(tmp_ / "LIB" / "SET.A"), model_sheets(first(12)).at("SET.A"));
  EXPECT_EQ(fs::status(tmp_ / "LIB" / "TWO.RAG").type(), fs::file_type::fifo);
#endif
}

TEST_F(HostileInputTest, ConsoleThatCannotTakeTheMessagesFailsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full";
#endif
  const ProgramRun r = convert("LIB", "LIB", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(read_tree(tmp_ / "LIB") == expected_outputs());  // the files are all there
}

// Runs that something in the scratch directory makes fail: each is reported
// and ends with status 1, and, as in every run here, the inputs stay as they
// were and nothing appears beside the output directory.

// What stands in the way of a run.
enum class Obstacle {
  none,
  file,       // the file kInTheWay
  directory,  // an empty directory
  full_disk,  // every write to the file fails, as on a full disk
};

const Bytes kInTheWay{1, 2, 3};

struct FailingRun {
  std::string name{};  // the case's name in the test list
  Obstacle obstacle = Obstacle::none;
  std::string at{};                 // where, relative to the scratch directory
  std::size_t graphics = 12;        // LIB.DAT holds graphics 1 to this; 0: there is no LIB.DAT
  bool names = true;                // LIB.NAM names graphics 1-3 "one", "two" and "three"
  std::string argument = "LIB";
  std::string output_dir = "LIB";
  std::string out{};                // what the run prints after the banner
  std::optional<Tree> left{};       // exactly the files the run leaves in the output directory
  std::function<void(const fs::path& scratch, const ProgramRun& run)> also{};  // the case's own checks
};

void PrintTo(const FailingRun& c, std::ostream* os) { *os << c.name; }

// The sheets of graphics 1 to `sheeted`, and those of the files of pictures
// ONE, TWO and THREE that `pictures` names.
Tree outputs(std::size_t sheeted, const std::vector<std::string>& pictures) {
  const std::vector<Bytes>& graphics = scratch_graphics();
  Tree all;
  add_picture_files(all, "ONE", graphics[0]);
  add_picture_files(all, "TWO", graphics[1]);
  add_picture_files(all, "THREE", graphics[2]);
  Tree tree = model_sheets(first(sheeted));
  for (const std::string& name : pictures) tree[name] = all.at(name);
  return tree;
}

std::vector<FailingRun> failing_runs() {
  const std::vector<std::string> one = {"ONE", "ONE.RAG", "ONE.RAX"};
  const std::vector<std::string> all = {"ONE",   "ONE.RAG",   "ONE.RAX",   "TWO",  "TWO.RAG",
                                        "TWO.RAX", "THREE", "THREE.RAG", "THREE.RAX"};
  const auto with = [](std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  const std::string long_name(10000, 'x');
  return {
      {.name = "OutputDirectoryNameTakenByAFile",
       .obstacle = Obstacle::file,
       .at = "LIB",
       .argument = "LIB.DAT",
       .out = "Unable to enter directory LIB.\n",
       .also =
           [](const fs::path& scratch, const ProgramRun&) {
             EXPECT_EQ(read_tree(scratch).size(), 3U);  // LIB.DAT, LIB.NAM and the file LIB
           }},
      {.name = "DataFileThatIsADirectory",
       .obstacle = Obstacle::directory,
       .at = "LIB.DAT",
       .graphics = 0,
       .names = false,
#ifdef _WIN32
       .out = "Unable to open LIB.DAT.\n",  // Windows opens no directory as a file
#else
       .out = "Unable to read LIB.DAT.\n" + closing(0),
#endif
       .also = [](const fs::path& scratch, const ProgramRun&) { EXPECT_FALSE(fs::exists(scratch / "LIB")); }},
      // Reported once, and the sheets still complete.
      {.name = "NameFileThatIsADirectory",
       .obstacle = Obstacle::directory,
       .at = "LIB.NAM",
       .names = false,
#ifdef _WIN32
       .out = "Unable to open LIB.NAM.\n" + directory_line("LIB") + closing(2),
#else
       .out = directory_line("LIB") + "Unable to read LIB.NAM.\n" + closing(2, 0),
#endif
       .left = model_sheets(first(12))},
      {.name = "ArgumentOfTenThousandCharacters",
       .graphics = 0,
       .names = false,
       .argument = long_name + ".DAT",
       .output_dir = long_name,
       .out = "Unable to open " + long_name + ".DAT.\n",
       .also =
           [](const fs::path& scratch, const ProgramRun& run) {
             // The reason, in the system's words, on one line of its own.
             const std::string lead = "pelnor: " + std::string(10000, 'x') + ".DAT: ";
             EXPECT_EQ(run.err.rfind(lead, 0), 0U);
             EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
             EXPECT_GT(run.err.size(), lead.size() + 1);
             EXPECT_TRUE(fs::is_empty(scratch));
           }},
      // A full disk at a sheet removes it and ends the run: set A is the
      // first, and with 20 graphics set C is never made.
      {.name = "FullDiskAtSheetA",
       .obstacle = Obstacle::full_disk,
       .at = "LIB/SET.A",
       .out = directory_line("LIB") + "Unable to write SET.A.\n" + closing(0, 3),
       .left = outputs(0, all)},
      {.name = "FullDiskAtSheetB",
       .obstacle = Obstacle::full_disk,
       .at = "LIB/SET.B",
       .graphics = 20,
       .out = directory_line("LIB") + "Unable to write SET.B.\n" + closing(1, 3),
       .left = outputs(9, all)},
      // A full disk at a picture file ends the run, and set A's sheet, cut
      // short, is not written: an older SET.A would stay as it was.
      {.name = "FullDiskAtPictureCopy",
       .obstacle = Obstacle::full_disk,
       .at = "LIB/TWO",
       .out = directory_line("LIB") + "Unable to write TWO.\n" + closing(0, 1),
       .left = outputs(0, one)},
      {.name = "FullDiskAtBitmap",
       .obstacle = Obstacle::full_disk,
       .at = "LIB/TWO.RAG",
       .out = directory_line("LIB") + "Unable to write TWO.RAG.\n" + closing(0, 2),
       .left = outputs(0, with(one, {"TWO"}))},
      {.name = "FullDiskAtCodedFile",
       .obstacle = Obstacle::full_disk,
       .at = "LIB/TWO.RAX",
       .out = directory_line("LIB") + "Unable to write TWO.RAX.\n" + closing(0, 2),
       .left = outputs(0, with(one, {"TWO", "TWO.RAG"}))},
  };
}

class HostileFailureTest : public ScratchRunTest, public ::testing::WithParamInterface<FailingRun> {};

TEST_P(HostileFailureTest, IsReportedAndDisturbsNothingElse) {
  const FailingRun& c = GetParam();
  if (c.graphics > 0) write_file(tmp_ / "LIB.DAT", concat(first(c.graphics)));
  if (c.names) write_file(tmp_ / "LIB.NAM", scratch_names());
  switch (c.obstacle) {
    case Obstacle::none: break;
    case Obstacle::file: write_file(tmp_ / c.at, kInTheWay); break;
    case Obstacle::directory: fs::create_directory(tmp_ / c.at); break;
    case Obstacle::full_disk:  // an older file of the name, which must stay as it was
      fs::create_directories((tmp_ / c.at).parent_path());
      write_file(tmp_ / c.at, kInTheWay);
      break;
  }

  const std::string full_file = fs::path(c.at).filename().string();
  const ProgramRun r =
      run_checked(c.argument, c.output_dir, nullptr, c.obstacle == Obstacle::full_disk ? full_file.c_str() : nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + c.out);
  if (c.obstacle == Obstacle::file) {
    EXPECT_EQ(read_file(tmp_ / c.at), kInTheWay);
  }
  if (c.obstacle == Obstacle::full_disk) {
    EXPECT_EQ(read_file(tmp_ / c.at), kInTheWay) << "the older file is as it was";
    // Every file left is whole: sheets 8192 bytes, copies 576, bitmaps 678.
    const std::vector<Bytes>& graphics = scratch_graphics();
    for (const auto& [name, bytes] : read_tree(tmp_ / c.output_dir)) {
      if (name == full_file) continue;  // the older file, checked above
      const std::size_t size = bytes.size();
      if (name.rfind("SET.", 0) == 0) {
        EXPECT_EQ(size, 8192U) << name;
      } else if (name.size() > 4 && name.substr(name.size() - 4) == ".RAG") {
        EXPECT_EQ(size, 678U) << name;
      } else if (name.size() > 4 && name.substr(name.size() - 4) == ".RAX") {
        EXPECT_EQ(bytes, model_compressed(graphics[name == "ONE.RAX" ? 0 : name == "TWO.RAX" ? 1 : 2])) << name;
      } else {
        EXPECT_EQ(size, 576U) << name;
      }
    }
  }
  if (c.left) {
    Tree expected = *c.left;
    if (c.obstacle == Obstacle::full_disk) expected[full_file] = kInTheWay;
    EXPECT_TRUE(read_tree(tmp_ / c.output_dir) == expected);
  }
  if (c.also) c.also(tmp_.path(), r);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, HostileFailureTest, ::testing::ValuesIn(failing_runs()),
                         [](const ::testing::TestParamInfo<FailingRun>& info) { return info.param.name; });

}  // namespace
}  // namespace pelnor::testing
