// Names that reach pelnor-view's messages come from the command line and
// from folder listings. A name holding the bytes a terminal acts on (ESC ]
// 0 ; sets its title, ESC [ 2 J clears its screen) is shown escaped in
// every message, never passed to the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/terminal.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;


TEST(ViewTerminal, NamesAreShownEscapedInEveryMessage) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
  } cases[] = {
      {"a FILE that is not there", [](const fs::path&) {}, {std::string(kHostileName) + ".RAG"}},
      {"an unknown option", [](const fs::path&) {}, {std::string("--") + kHostileName}},
#ifndef _WIN32  // Windows keeps control bytes out of file names
      {"a file of no known kind in a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "P");
         write_file(dir / "P" / kHostileName, Bytes{'n', 'o'});
       },
       {"P"}},
      {"a file drawn",
       [](const fs::path& dir) { write_file(dir / (std::string(kHostileName) + ".RAG"), Bytes(678, 0xFF)); },
       {std::string(kHostileName) + ".RAG"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const ProgramRun run = run_program(PELNOR_VIEW_EXE, dir.path(), c.args);
    EXPECT_TRUE(safe_for_a_terminal(run.out)) << run.out;
    EXPECT_TRUE(safe_for_a_terminal(run.err)) << run.err;
    EXPECT_NE((run.out + run.err).find(kHostileShown), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
}  // namespace pelnor::testing
