// A failure at every call: each program's main paths are run once to count
// their file-system calls, then once for each call with that call failing
// as a system makes it fail (a full disk on a write, EIO on a read, a
// flush or a close, EACCES on an open, EXDEV or EBUSY on a rename, a
// failing mkdir). After every such run: status 1, a message, every file
// that was there before byte for byte as it was or replaced whole by its
// new version, every new file whole, and no temporary file left.
//
// The programs run in this process, on a host layer built again for this
// binary with the failure seam (io/fault_seam.hpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "disk/disk_run.hpp"
#include "driver/conversion_run.hpp"
#include "io/fault_seam.hpp"
#include "io/sweep_support.hpp"
#ifdef PELNOR_SWEEP_VIEW
#include "view/view_run.hpp"
#endif
#ifdef PELNOR_SWEEP_MAKE
#include "make/make_run.hpp"
#endif

namespace pelnor::testing {
namespace {

using namespace in_process;

struct Swept {
  long calls = 0;     // the calls of a clean run, each failed once
  long tolerated = 0;  // of them, calls whose failure changed nothing at all
};

// Runs the path clean, then once for each of its calls failing. A failure
// is either reported (status 1, a message, every file whole) or changes
// nothing at all: a call that only looks (the free space of a folder, a
// folder opened to compare it with another) may fail and be passed over,
// when the run then ends exactly as a clean one, every byte and every
// message the same; a lasting failure of such a call fails the call that
// needs it next.
Swept sweep(const Path& path) {
  Tree clean;
  Run clean_run;
  Swept swept;
  {
    TempDir dir;
    path.prepare(dir.path());
    seam::arm(0);
    clean_run = run_in(dir.path(), path.program, path.args);
    swept.calls = seam::calls();
    seam::disarm();
    EXPECT_EQ(clean_run.status, 0) << clean_run.out << clean_run.err;
    clean = snapshot_tree(dir.path());
  }
  for (long n = 1; n <= swept.calls; ++n) {
    TempDir dir;
    path.prepare(dir.path());
    const Tree before = snapshot_tree(dir.path());
    seam::arm(n);
    const Run run = run_in(dir.path(), path.program, path.args);
    const bool fired = seam::fired();
    const char* call = seam::call_name(seam::fired_call());
    seam::disarm();
    SCOPED_TRACE(std::string(path.name) + ": call " + std::to_string(n) + " of " + std::to_string(swept.calls) +
                 " (" + call + ") failing\n" + run.out + run.err);
    EXPECT_TRUE(fired);
    const Tree after = snapshot_tree(dir.path());
    if (run.status == 0 && after == clean && run.out == clean_run.out && run.err == clean_run.err) {
      ++swept.tolerated;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.empty() && run.out.find("Unable to") == std::string::npos) << "nothing said";
    expect_whole(before, clean, after);
    if (::testing::Test::HasFailure()) break;  // the first failing call says enough
  }
  return swept;
}

void report(const char* name, const Swept& swept) {
  std::printf("[ swept    ] %s: %ld calls, %ld of them passed over unchanged\n", name, swept.calls, swept.tolerated);
}

TEST(FailureSweep, Converter) {
  const Path paths[] = {
      {"pelnor LIB, a fresh folder", run_pelnor, {"LIB"}, [](const fs::path& d) { library(d, "LIB", 12, 1); }},
      {"pelnor LIB over an older conversion", run_pelnor, {"LIB"},
       [](const fs::path& d) {
         library(d, "LIB", 12, 2);
         converted(d, "LIB");
         library(d, "LIB", 12, 3);
       }},
  };
  for (const Path& path : paths) report(path.name, sweep(path));
}

TEST(FailureSweep, DiskImages) {
  const Path paths[] = {
      {"pelnor-disk LIB.DAT, a new image", disk::run_disk, {"LIB.DAT"},
       [](const fs::path& d) { library(d, "LIB", 12, 1); }},
      {"pelnor-disk LIB.DAT over an older image", disk::run_disk, {"LIB.DAT"},
       [](const fs::path& d) {
         library(d, "LIB", 3, 2);
         imaged(d, {"LIB.DAT"});
         library(d, "LIB", 12, 1);
       }},
      {"pelnor-disk --dos33 LIB.DAT", disk::run_disk, {"--dos33", "LIB.DAT"},
       [](const fs::path& d) { library(d, "LIB", 12, 1); }},
      {"pelnor-disk --split over an older set", disk::run_disk, {"--split", "--size", "140k", "BIG.DAT"},
       [](const fs::path& d) {
         library(d, "BIG", 90, 4);
         imaged(d, {"--split", "--size", "140k", "BIG.DAT"});
         library(d, "BIG", 90, 5);
       }},
  };
  for (const Path& path : paths) report(path.name, sweep(path));
}

TEST(FailureSweep, DiskExtraction) {
  const Path paths[] = {
      {"pelnor-disk --extract into an empty DIR", disk::run_disk, {"--extract", "LIB.po", "OUT"},
       [](const fs::path& d) {
         library(d, "LIB", 12, 1);
         imaged(d, {"LIB.DAT"});
         fs::create_directory(d / "OUT");
       }},
      {"pelnor-disk --extract --overwrite over an earlier extraction", disk::run_disk,
       {"--extract", "LIB.po", "OUT", "--overwrite"},
       [](const fs::path& d) {
         library(d, "LIB", 12, 6);
         imaged(d, {"LIB.DAT"});
         imaged(d, {"--extract", "LIB.po", "OUT"});
         library(d, "LIB", 12, 1);
         imaged(d, {"LIB.DAT"});
       }},
      {"pelnor-disk --extract of a DOS 3.3 disk", disk::run_disk, {"--extract", "LIB.dsk", "OUT"},
       [](const fs::path& d) {
         library(d, "LIB", 12, 1);
         imaged(d, {"--dos33", "LIB.DAT"});
       }},
  };
  for (const Path& path : paths) report(path.name, sweep(path));
}

#ifdef PELNOR_SWEEP_VIEW
TEST(FailureSweep, Viewer) {
  const Path paths[] = {
      {"pelnor-view LIB.DAT", view::run_view, {"LIB.DAT"}, [](const fs::path& d) { library(d, "LIB", 12, 1); }},
      {"pelnor-view LIB, a converted folder", view::run_view, {"LIB"},
       [](const fs::path& d) {
         library(d, "LIB", 4, 1);
         converted(d, "LIB");
       }},
  };
  for (const Path& path : paths) report(path.name, sweep(path));
}
#endif

#ifdef PELNOR_SWEEP_MAKE
TEST(FailureSweep, Maker) {
  const Path paths[] = {
      {"pelnor-make from pictures over an older library", make::run_make, {"-o", "LIB", "a.pgm", "b.pgm"},
       [](const fs::path& d) {
         grey_picture(d / "a.pgm", 40, 30, 1);
         grey_picture(d / "b.pgm", 90, 50, 2);
         library(d, "LIB", 3, 9);
       }},
      {"pelnor-make from an image", make::run_make, {"-o", "BACK", "LIB.po"},
       [](const fs::path& d) {
         library(d, "LIB", 12, 1);
         imaged(d, {"LIB.DAT"});
       }},
  };
  for (const Path& path : paths) report(path.name, sweep(path));
}
#endif

}  // namespace
}  // namespace pelnor::testing
