// Interrupted at every call: each program's main paths are run once to
// count their file-system calls, then once for each call with the run
// interrupted just before it (SIGINT, SIGTERM and SIGHUP in turn), in a
// child process of its own, which the interruption ends. The points a
// timed signal seldom hits are hit here one by one: between a temporary
// made and written, between a backup moved aside and linked back, between
// the files of a set put in place. After every run: status 1, the one line
// on standard error, no temporary or hidden backup left, every file that
// was there before byte for byte as it was or replaced whole by its new
// version, every new file whole, and a library's files all as they were or
// all new.
//
// The programs run on the host layer built for this binary with the seam
// (io/fault_seam.hpp), whose interruption raises the signal itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/fault_seam.hpp"
#include "io/host_files.hpp"
#include "io/sweep_support.hpp"
#ifdef PELNOR_SWEEP_VIEW
#include "view/view_run.hpp"
#endif
#ifdef PELNOR_SWEEP_MAKE
#include "make/make_run.hpp"
#endif

namespace pelnor::testing {
namespace {

// Images are dated by a fixed clock, so that a run in another minute than
// the clean one makes the same bytes (for every test of this binary: the failure sweep compares with a clean run too).
class FixedDates : public ::testing::Environment {
  void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
};
[[maybe_unused]] ::testing::Environment* const kFixedDates = ::testing::AddGlobalTestEnvironment(new FixedDates);

using namespace in_process;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kNeverInterrupted = 3;
constexpr const char* kLine = "program: interrupted: as it was\n";

struct Ended {
  int status = -1;  // -1: ended by a signal
  std::string said;  // on standard error, where the handler writes
};

// Runs the path in a child process whose run is interrupted just before its
// call `nth`.
Ended run_interrupted(const fs::path& dir, const Path& path, long nth, int signal) {
  std::FILE* said = std::tmpfile();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::fileno(said), STDERR_FILENO);
    handle_interruptions("program", "interrupted: as it was");
    seam::arm_interruption(nth, signal);
    run_in(dir, path.program, path.args);
    ::_exit(kNeverInterrupted);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(said)};
}

struct Stop {
  Path path;
  std::vector<std::string> together;  // files all as they were or all new (a library's)
};

std::string state_of(const Tree& tree, const std::string& name) {
  const auto it = tree.find(name);
  return it == tree.end() ? std::string("missing") : it->second;
}

// Runs the path clean, then once interrupted before each of its calls.
long sweep_interrupted(const Stop& stop) {
  const Path& path = stop.path;
  Tree clean;
  long calls = 0;
  {
    TempDir dir;
    path.prepare(dir.path());
    seam::arm_interruption(0, SIGINT);  // counts the removals too, interrupts nothing
    const Run run = run_in(dir.path(), path.program, path.args);
    calls = seam::calls();
    seam::disarm();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    clean = snapshot_tree(dir.path());
  }
  for (long n = 1; n <= calls; ++n) {
    TempDir dir;
    path.prepare(dir.path());
    const Tree before = snapshot_tree(dir.path());
    const int signal = kSignals[n % 3];
    const Ended ended = run_interrupted(dir.path(), path, n, signal);
    SCOPED_TRACE(std::string(path.name) + ": signal " + std::to_string(signal) + " before call " + std::to_string(n) +
                 " of " + std::to_string(calls) + "\n" + ended.said);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.said, kLine);
    const Tree after = snapshot_tree(dir.path());
    expect_whole(before, clean, after);
    if (!stop.together.empty()) {
      bool all_before = true;
      bool all_new = true;
      for (const std::string& name : stop.together) {
        all_before = all_before && state_of(after, name) == state_of(before, name);
        all_new = all_new && state_of(after, name) == state_of(clean, name);
      }
      EXPECT_TRUE(all_before || all_new) << "the library's files are part old, part new";
    }
    if (::testing::Test::HasFailure()) break;  // the first failing call says enough
  }
  return calls;
}

void report(const char* name, long calls) {
  std::printf("[ stopped  ] %s: interrupted before each of its %ld calls\n", name, calls);
}

TEST(InterruptSweep, Converter) {
  const Stop stop{{"pelnor LIB over an older conversion", run_pelnor, {"LIB"},
                   [](const fs::path& d) {
                     library(d, "LIB", 7, 2);
                     converted(d, "LIB");
                     library(d, "LIB", 7, 3);
                   }},
                  {}};
  report(stop.path.name, sweep_interrupted(stop));
}

TEST(InterruptSweep, Disk) {
  const Stop stops[] = {
      {{"pelnor-disk LIB.DAT over an older image", disk::run_disk, {"LIB.DAT"},
        [](const fs::path& d) {
          library(d, "LIB", 3, 2);
          imaged(d, {"LIB.DAT"});
          library(d, "LIB", 12, 1);
        }},
       {}},
      {{"pelnor-disk --split over an older set", disk::run_disk, {"--split", "--size", "140k", "BIG.DAT"},
        [](const fs::path& d) {
          library(d, "BIG", 40, 4);
          imaged(d, {"--split", "--size", "140k", "BIG.DAT"});
          library(d, "BIG", 40, 5);
        }},
       {}},
      {{"pelnor-disk --extract --overwrite over an earlier extraction", disk::run_disk,
        {"--extract", "LIB.po", "OUT", "--overwrite"},
        [](const fs::path& d) {
          library(d, "LIB", 5, 6);
          imaged(d, {"LIB.DAT"});
          imaged(d, {"--extract", "LIB.po", "OUT"});
          library(d, "LIB", 5, 1);
          imaged(d, {"LIB.DAT"});
        }},
       {}},
  };
  for (const Stop& stop : stops) report(stop.path.name, sweep_interrupted(stop));
}

#ifdef PELNOR_SWEEP_VIEW
TEST(InterruptSweep, Viewer) {
  const Stop stop{{"pelnor-view LIB, a converted folder, over its older pictures", view::run_view, {"LIB"},
                   [](const fs::path& d) {
                     library(d, "LIB", 2, 1);
                     converted(d, "LIB");
                     ASSERT_EQ(run_in(d, view::run_view, {"LIB"}).status, 0);
                     library(d, "LIB", 2, 2);
                     converted(d, "LIB");
                   }},
                  {}};
  report(stop.path.name, sweep_interrupted(stop));
}
#endif

#ifdef PELNOR_SWEEP_MAKE
TEST(InterruptSweep, Maker) {
  const Stop stops[] = {
      {{"pelnor-make from pictures over an older library", make::run_make, {"-o", "LIB", "a.pgm", "b.pgm"},
        [](const fs::path& d) {
          grey_picture(d / "a.pgm", 40, 30, 1);
          grey_picture(d / "b.pgm", 90, 50, 2);
          library(d, "LIB", 3, 9);
        }},
       {"LIB.DAT", "LIB.NAM"}},
      // The first part's names are new, the second's replace its older files.
      {{"pelnor-make --split over an older second part", make::run_make, {"--split", "-o", "OUT", "BIG"},
        [](const fs::path& d) {
          library(d, "BIG", 300, 1);
          ASSERT_EQ(run_in(d, make::run_make, {"--split", "-o", "OUT", "BIG"}).status, 0);
          fs::remove(d / "OUT.1.DAT");
          fs::remove(d / "OUT.1.NAM");
          library(d, "BIG", 300, 2);
        }},
       {"OUT.1.DAT", "OUT.1.NAM", "OUT.2.DAT", "OUT.2.NAM"}},
  };
  for (const Stop& stop : stops) report(stop.path.name, sweep_interrupted(stop));
}
#endif

}  // namespace
}  // namespace pelnor::testing
