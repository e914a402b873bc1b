// Interrupted runs, as a user interrupts them: each program is started on a
// long run in a scratch folder and sent SIGINT, SIGTERM or SIGHUP after
// delays spread over the time a clean run of it takes, from its first
// instant to its last. After every run: status 1 and the program's one line
// saying so on standard error (or, when the signal came after the run, a
// clean run's status 0 and files), no temporary file or hidden backup left,
// every file that was there before byte for byte as it was or replaced whole
// by its new version, every new file whole, and a library's files all as
// they were or all new.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/graphics.hpp"
#include "support/run_program.hpp"
#include "support/whole_files.hpp"

namespace pelnor::testing {
namespace {

// The programs' images are dated by a fixed clock, so that a run in another
// minute than the clean one makes the same bytes.
class FixedDates : public ::testing::Environment {
  void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
};
[[maybe_unused]] ::testing::Environment* const kFixedDates = ::testing::AddGlobalTestEnvironment(new FixedDates);

namespace fs = std::filesystem;


constexpr int kRuns = 14;  // interrupted runs of each long run
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct LongRun {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const fs::path&)> prepare;  // the files there before the run
  std::string line;                              // what an interruption says, the last line on standard error
  std::vector<std::string> together;             // files all as they were or all new (a library's)
  int runs = kRuns;
};

std::string state_of(const Tree& tree, const std::string& name) {
  const auto it = tree.find(name);
  return it == tree.end() ? std::string("missing") : it->second;
}

void expect_together(const LongRun& run, const Tree& before, const Tree& clean, const Tree& after) {
  if (run.together.empty()) return;
  bool all_before = true;
  bool all_new = true;
  for (const std::string& name : run.together) {
    all_before = all_before && state_of(after, name) == state_of(before, name);
    all_new = all_new && state_of(after, name) == state_of(clean, name);
  }
  EXPECT_TRUE(all_before || all_new) << "the library's files are part old, part new";
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct Tally {
  int interrupted = 0;  // status 1, the line said
  int midway = 0;       // of them, runs that had changed something, but not all
  int finished = 0;     // the signal came after the run
  int unstarted = 0;    // the signal came before the program could take it: nothing changed
};

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// One run, stopped after `delay`; checks what it left. A run that finished
// first says how long it took in `took`, when that is shorter: the runs'
// time varies with the machine's load, and the delays follow it.
void interrupt_once(const LongRun& run, const fs::path& before_dir, const Tree& before, const Tree& clean,
                    Micros delay, int signal, Tally& tally, Micros& took) {
  TempDir dir;
  fs::copy(before_dir, dir.path(), fs::copy_options::recursive);
  const auto start = Clock::now();
  StartedProgram started(run.program, dir.path(), run.args);
  std::this_thread::sleep_for(delay);
  started.send(signal);
  const ProgramRun ended = started.wait();
  const auto lasted = std::chrono::duration_cast<Micros>(Clock::now() - start);
  const Tree after = snapshot_tree(dir.path());
  SCOPED_TRACE(std::string(run.name) + ": signal " + std::to_string(signal) + " after " +
               std::to_string(delay.count()) + " us\n" + ended.out + ended.err);
  expect_whole(before, clean, after);
  expect_together(run, before, clean, after);
  EXPECT_EQ(ended.out.find("interrupted"), std::string::npos) << "standard output stays as it is";
  if (ended.signal != 0) {
    EXPECT_TRUE(after == before) << "killed by signal " << ended.signal << " after it had changed files";
    ++tally.unstarted;
    return;
  }
  if (ended.status == 0) {
    EXPECT_TRUE(after == clean) << "status 0, but the files are not a clean run's";
    EXPECT_EQ(ended.err.find("interrupted"), std::string::npos);
    ++tally.finished;
    if (lasted < took) took = lasted;
    return;
  }
  EXPECT_EQ(ended.status, 1);
  const std::string line = run.line + "\n";
  EXPECT_TRUE(ended.err.size() >= line.size() && ended.err.compare(ended.err.size() - line.size(), line.size(), line) == 0)
      << "standard error does not end with: " << line;
  EXPECT_EQ(count_of(ended.err, "interrupted"), 1u);
  ++tally.interrupted;
  if (after != before && after != clean) ++tally.midway;
}

// Times a clean run, then interrupts kRuns runs at delays spread over that
// time, the signals taken in turn. Gives what the runs came to.
Tally interrupt_throughout(const LongRun& run) {
  TempDir base;
  const fs::path before_dir = base / "before";
  fs::create_directory(before_dir);
  run.prepare(before_dir);
  const Tree before = snapshot_tree(before_dir);

  const fs::path clean_dir = base / "clean";
  fs::copy(before_dir, clean_dir, fs::copy_options::recursive);
  const auto start = Clock::now();
  const ProgramRun clean_run = run_program(run.program, clean_dir, run.args);
  Micros took = std::chrono::duration_cast<Micros>(Clock::now() - start);
  EXPECT_EQ(clean_run.status, 0) << clean_run.out << clean_run.err;
  const Tree clean = snapshot_tree(clean_dir);
  std::printf("[ timing   ] %s: a clean run takes %lld ms\n", run.name, static_cast<long long>(took.count() / 1000));

  Tally tally;
  for (int k = 0; k < run.runs && !::testing::Test::HasFailure(); ++k) {
    const Micros delay = took * (2 * k + 1) / (2 * run.runs);
    interrupt_once(run, before_dir, before, clean, delay, kSignals[k % 3], tally, took);
  }
  std::printf("[ stopped  ] %s: %d interrupted (%d part way), %d finished first, %d before the program began\n",
              run.name, tally.interrupted, tally.midway, tally.finished, tally.unstarted);
  EXPECT_GT(tally.interrupted, 0) << "no run was interrupted: the test tested nothing";
  return tally;
}

// A library of `count` named graphics (PIC1, PIC2, ...), fixed by the seed.
void library(const fs::path& dir, const std::string& base, std::size_t count, std::uint32_t seed) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < count; ++k) names.push_back("PIC" + std::to_string(k + 1));
  write_library(dir / base, random_library(count, seed), names);
}

void ran(const std::string& program, const fs::path& dir, const std::vector<std::string>& args) {
  const ProgramRun run = run_program(program, dir, args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
}

TEST(Interrupted, ConverterOverAnOlderConversion) {
  interrupt_throughout({"pelnor over an older conversion of 291 graphics", PELNOR_EXE, {"LIB"},
                        [](const fs::path& d) {
                          library(d, "LIB", 291, 1);
                          ran(PELNOR_EXE, d, {"LIB"});
                          library(d, "LIB", 291, 2);
                        },
                        "pelnor: interrupted: no file is left half-written; the files already written stay, every "
                        "other file is as it was",
                        {}, 10});
}

constexpr const char* kDiskLine =
    "pelnor-disk: interrupted: no image or file is left half-written; those already written stay, every other "
    "file is as it was";

TEST(Interrupted, DiskSplitSetOverAnOlderSet) {
  // Six libraries of 291 graphics on 140K volumes: 96 of them.
  std::vector<std::string> args{"--split", "--size", "140k", "-o", "SET.po"};
  for (int k = 1; k <= 6; ++k) args.push_back("L" + std::to_string(k) + ".DAT");
  interrupt_throughout({"pelnor-disk --split of 96 volumes over an older set", PELNOR_DISK_EXE, args,
                        [&](const fs::path& d) {
                          for (int k = 1; k <= 6; ++k) library(d, "L" + std::to_string(k), 291, k);
                          ran(PELNOR_DISK_EXE, d, args);
                          for (int k = 1; k <= 6; ++k) library(d, "L" + std::to_string(k), 291, 10 + k);
                        },
                        kDiskLine, {}});
}

// A folder of 2,000 small files on an image of its own.
void image_of_many_files(const fs::path& d) {
  fs::create_directory(d / "SRC");
  for (int k = 1; k <= 2000; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "F%04d", k);
    write_file(d / "SRC" / name, Bytes(static_cast<std::size_t>(1 + k * 37 % 500), static_cast<std::uint8_t>(k)));
  }
  ran(PELNOR_DISK_EXE, d, {"-q", "--size", "4000", "-o", "MANY.po", "SRC"});
  fs::remove_all(d / "SRC");
}

TEST(Interrupted, DiskExtractionOf2000Files) {
  interrupt_throughout({"pelnor-disk --extract of 2,000 files into an empty DIR", PELNOR_DISK_EXE,
                        {"--extract", "MANY.po", "OUT"},
                        [](const fs::path& d) {
                          image_of_many_files(d);
                          fs::create_directory(d / "OUT");
                        },
                        kDiskLine, {}});
}

#ifdef PELNOR_VIEW_EXE
TEST(Interrupted, ViewerOfABigFolderOverItsOlderPictures) {
  interrupt_throughout({"pelnor-view of a 100-graphic folder over its older pictures", PELNOR_VIEW_EXE, {"-q", "LIB"},
                        [](const fs::path& d) {
                          library(d, "LIB", 100, 1);
                          ran(PELNOR_EXE, d, {"LIB"});
                          ran(PELNOR_VIEW_EXE, d, {"-q", "LIB"});
                          library(d, "LIB", 100, 2);
                          ran(PELNOR_EXE, d, {"LIB"});
                        },
                        "pelnor-view: interrupted: no picture is left half-written; those already written stay, "
                        "every other file is as it was",
                        {}, 10});
}
#endif

#ifdef PELNOR_MAKE_EXE
// A grey picture as a binary PGM, which pelnor-make reads as any picture.
void grey_picture(const fs::path& path, int width, int height, std::uint32_t seed) {
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes bytes(header.begin(), header.end());
  const Bytes noise = random_record(seed);
  for (int i = 0; i < width * height; ++i) bytes.push_back(noise[static_cast<std::size_t>(i * 7 + i / 91) % noise.size()]);
  write_file(path, bytes);
}

TEST(Interrupted, MakerOfManyPicturesOverAnOlderLibrary) {
  // 400 pictures: two libraries (--split), four files that land together.
  std::vector<std::string> args{"--split", "-o", "LIB"};
  for (int k = 0; k < 400; ++k) args.push_back("p" + std::to_string(k) + ".pgm");
  interrupt_throughout({"pelnor-make --split of 400 pictures over an older library", PELNOR_MAKE_EXE, args,
                        [&](const fs::path& d) {
                          for (int k = 0; k < 400; ++k) grey_picture(d / ("p" + std::to_string(k) + ".pgm"), 160, 120, k);
                          std::vector<std::string> older{"--split", "-o", "LIB"};
                          for (int k = 0; k < 300; ++k) older.push_back("p" + std::to_string(399 - k) + ".pgm");
                          ran(PELNOR_MAKE_EXE, d, older);
                        },
                        "pelnor-make: interrupted: no library is left half-written; its files are all as they were, "
                        "or all new if it was already in place",
                        {"LIB.1.DAT", "LIB.1.NAM", "LIB.2.DAT", "LIB.2.NAM"}});
}
#endif

}  // namespace
}  // namespace pelnor::testing
