// Names that reach pelnor-view's messages come from the command line and
// from folder listings. A name holding the bytes a terminal acts on (ESC ]
// 0 ; sets its title, ESC [ 2 J clears its screen) is shown escaped in
// every message, never passed to the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHostile = "\x1b]0;PWNED\x07\x1b[2J";
constexpr const char* kShown = "\\x1B]0;PWNED\\x07\\x1B[2J";

bool safe_for_a_terminal(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

TEST(ViewTerminal, NamesAreShownEscapedInEveryMessage) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
  } cases[] = {
      {"a FILE that is not there", [](const fs::path&) {}, {std::string(kHostile) + ".RAG"}},
      {"an unknown option", [](const fs::path&) {}, {std::string("--") + kHostile}},
#ifndef _WIN32  // Windows keeps control bytes out of file names
      {"a file of no known kind in a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "P");
         write_file(dir / "P" / kHostile, Bytes{'n', 'o'});
       },
       {"P"}},
      {"a file drawn",
       [](const fs::path& dir) { write_file(dir / (std::string(kHostile) + ".RAG"), Bytes(678, 0xFF)); },
       {std::string(kHostile) + ".RAG"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const ProgramRun run = run_program(PELNOR_VIEW_EXE, dir.path(), c.args);
    EXPECT_TRUE(safe_for_a_terminal(run.out)) << run.out;
    EXPECT_TRUE(safe_for_a_terminal(run.err)) << run.err;
    EXPECT_NE((run.out + run.err).find(kShown), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
}  // namespace pelnor::testing
