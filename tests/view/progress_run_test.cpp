// A run past the second after which a terminal is shown a count, with its
// standard error captured (a pipe, as in any script): no count, no carriage
// return, nothing but what the run has to say.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {
namespace {

TEST(ViewProgress, ACapturedRunPastASecondShowsNoCount) {
  TempDir dir;
  std::vector<std::string> args = {"--scale", "8"};
  for (const char letter : std::string("ABCDEFGHIJKL")) {
    const std::string name = std::string("SET.") + letter;
    write_file(dir.path() / name, Bytes(8192, static_cast<std::uint8_t>(0x55 + letter)));
    args.push_back(name);
  }
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_program(PELNOR_VIEW_EXE, dir.path(), args);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_NE(run.out.find("SET.L: sheet"), std::string::npos);
  if (took < std::chrono::seconds(1)) GTEST_SKIP() << "the run took under a second here: no count was due";
}

}  // namespace
}  // namespace pelnor::testing
