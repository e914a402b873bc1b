// One command line for pelnor-disk, pelnor-make and pelnor-view, one table
// of real runs in a scratch folder: options before or after the operands,
// --opt=value beside --opt value, -- before an operand that begins with
// '-', and one wording of a wrong line (the reason, what to do, the usage
// lines, status 2) and of -h in every program.
#include <gtest/gtest.h>

#include <optional>

#include "disk/options.hpp"
#include "make/options.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

// A converted library, its image and an empty folder for pictures.
void scene(const fs::path& dir) {
  write_library(dir / "LIB", {random_record(1), random_record(2)}, {"ONE", "TWO"});
  ASSERT_EQ(run_pelnor(dir, {"LIB"}).status, 0);
  ASSERT_EQ(run_program(PELNOR_DISK_EXE, dir, {"-q", "-o", "LIB.po", "LIB"}).status, 0);
  fs::create_directory(dir / "pics");
}

struct Row {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  // A run that must do exactly what `args` does, in a scene of its own:
  // the same options in the order the programs always took.
  std::optional<std::vector<std::string>> same_as;
  int status = 0;
  std::string out = {};  // without `same_as`: standard output, whole
  std::string err = {};  // and standard error, whole
};

const std::string kDiskUsage = disk::kUsage;
const std::string kMakeUsage = make::kUsage;
const std::string kViewUsage =
    "Usage: pelnor-view [--scale N] [-o DIR] [-q | -v] [--overwrite] FILE...\n"
    "       pelnor-view --help | -h | --version\n";

Row wrong(const char* what, const char* program, std::vector<std::string> args, const std::string& reason,
          const std::string& usage) {
  return {what, program, std::move(args), std::nullopt, 2, "", std::string(program) + ": " + reason + "\n" + usage};
}

std::string unknown(const char* option, const char* program) {
  return std::string(option) + ": unknown option (" + program + " --help lists every option)";
}

std::vector<Row> rows() {
  using Args = std::vector<std::string>;
  return {
      // Options after the operands, and a command's operands after its options.
      {"--extract, then --overwrite, then IMAGE DIR", "pelnor-disk", {"--extract", "--overwrite", "LIB.po", "out"},
       Args{"--extract", "LIB.po", "out", "--overwrite"}},
      {"IMAGE DIR before --extract", "pelnor-disk", {"LIB.po", "out", "-q", "--extract"},
       Args{"-q", "--extract", "LIB.po", "out"}},
      {"--list after IMAGE", "pelnor-disk", {"LIB.po", "--list"}, Args{"--list", "LIB.po"}},
      {"options after the SOURCE", "pelnor-disk", {"LIB", "-o", "X.po", "--size", "800k"},
       Args{"-o", "X.po", "--size", "800k", "LIB"}},
      {"pelnor-make's -o last", "pelnor-make", {"LIB", "--invert", "-o", "BACK"}, Args{"-o", "BACK", "--invert", "LIB"}},
      {"pelnor-view's options last", "pelnor-view", {"LIB/SET.A", "--scale", "1", "-o", "pics"},
       Args{"--scale", "1", "-o", "pics", "LIB/SET.A"}},
      // --opt=value, long names too.
      {"--size=, --output=", "pelnor-disk", {"--size=800k", "--output=X.po", "LIB"},
       Args{"--size", "800k", "-o", "X.po", "LIB"}},
      {"--dither=, --threshold=, --output=", "pelnor-make", {"--dither=none", "--threshold=90", "--output=BACK", "LIB"},
       Args{"--dither", "none", "--threshold", "90", "-o", "BACK", "LIB"}},
      {"--scale=, --output=, --quiet", "pelnor-view", {"--scale=3", "--output=pics", "--quiet", "LIB/SET.A"},
       Args{"--scale", "3", "-o", "pics", "-q", "LIB/SET.A"}},
      // -- ends the options: what follows is a name, whatever it begins with.
      {"-- before a SOURCE named -x", "pelnor-disk", {"-o", "X.po", "--", "-x"}, std::nullopt, 1, "",
       "pelnor-disk: -x: Unable to open -x.DAT\n"},
      {"-- before a SOURCE named -x", "pelnor-make", {"-o", "BACK", "--", "-x"}, std::nullopt, 1, "",
       "pelnor-make: -x: no such file, folder or library\npelnor-make: nothing written: 1 SOURCE of 1 could not be used\n"},
      {"-- before a FILE named -x", "pelnor-view", {"--", "-x"}, std::nullopt, 1, "", "pelnor-view: -x: no such file\n"},
      // A wrong command line: the reason and what to do, the usage lines, status 2.
      wrong("an unknown option", "pelnor-disk", {"LIB", "--bogus"}, unknown("--bogus", "pelnor-disk"), kDiskUsage),
      wrong("an unknown option", "pelnor-make", {"-o", "BACK", "--bogus", "LIB"}, unknown("--bogus", "pelnor-make"),
            kMakeUsage),
      wrong("an unknown option", "pelnor-view", {"--bogus", "LIB/SET.A"}, unknown("--bogus", "pelnor-view"), kViewUsage),
      wrong("a missing value", "pelnor-disk", {"LIB", "-o"}, "-o needs IMAGE", kDiskUsage),
      wrong("a missing value", "pelnor-make", {"LIB", "-o"}, "-o needs LIB, the library to write", kMakeUsage),
      wrong("a missing value", "pelnor-view", {"LIB/SET.A", "-o"}, "-o needs DIR", kViewUsage),
      wrong("a value given to a switch", "pelnor-disk", {"--split=yes", "LIB"}, "--split: takes no value", kDiskUsage),
      wrong("a value given to a switch", "pelnor-make", {"--invert=1", "-o", "BACK", "LIB"}, "--invert: takes no value",
            kMakeUsage),
      wrong("a value given to a switch", "pelnor-view", {"--overwrite=1", "LIB/SET.A"}, "--overwrite: takes no value",
            kViewUsage),
      wrong("a bad value", "pelnor-disk", {"--size=1m", "LIB"},
            "--size takes auto, 140k, 800k, 32m or a number of blocks from 280 to 65535, not \"1m\"", kDiskUsage),
      wrong("a bad value", "pelnor-make", {"--fit=tile", "-o", "BACK", "LIB"},
            "--fit takes print, screen or stretch, not \"tile\"", kMakeUsage),
      wrong("a bad value", "pelnor-view", {"--scale=0", "LIB/SET.A"}, "--scale takes a whole number from 1 to 8, not \"0\"",
            kViewUsage),
      wrong("a short option takes no =", "pelnor-disk", {"-o=X.po", "LIB"}, unknown("-o=X.po", "pelnor-disk"),
            kDiskUsage),
      wrong("IMAGE and DIR are two", "pelnor-disk", {"--extract", "LIB.po"}, "--extract needs IMAGE and DIR",
            kDiskUsage),
      // -h is --help, in every program.
      {"-h", "pelnor-disk", {"-h"}, Args{"--help"}},
      {"-h", "pelnor-make", {"-h"}, Args{"--help"}},
      {"-h", "pelnor-view", {"-h"}, Args{"--help"}},
  };
}

std::string exe(const std::string& program) {
  if (program == "pelnor-disk") return PELNOR_DISK_EXE;
  if (program == "pelnor-make") return PELNOR_MAKE_EXE;
  return PELNOR_VIEW_EXE;
}

TEST(CommandLine, EveryProgramTakesItsOptionsAlike) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(std::string(row.program) + ": " + row.what);
    TempDir dir;
    scene(dir.path());
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_program(exe(row.program), dir.path(), row.args);
    if (row.same_as) {
      TempDir other;
      scene(other.path());
      const ProgramRun expected = run_program(exe(row.program), other.path(), *row.same_as);
      EXPECT_EQ(expected.status, 0) << expected.err;
      EXPECT_EQ(run.status, expected.status);
      EXPECT_EQ(run.out, expected.out);
      EXPECT_EQ(run.err, expected.err);
      EXPECT_TRUE(read_tree(dir.path()) == read_tree(other.path())) << "the same files, byte for byte";
      continue;
    }
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "a refused run changes nothing";
  }
}

// Usage lines begin alike; --help and -h print them first, on standard output.
TEST(CommandLine, HelpBeginsWithTheUsageLinesInEveryProgram) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> usages = {
      {"pelnor-disk", kDiskUsage}, {"pelnor-make", kMakeUsage}, {"pelnor-view", kViewUsage}};
  for (const auto& [program, usage] : usages) {
    SCOPED_TRACE(program);
    const ProgramRun help = run_program(exe(program), dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, usage.size()), usage);
    EXPECT_GT(help.out.size(), usage.size());
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(usage.rfind("Usage: " + program + " ", 0), 0u);
    const ProgramRun version = run_program(exe(program), dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, program + " " PELNOR_EXPECTED_VERSION "\n");
  }
}

}  // namespace
}  // namespace pelnor::testing
