// pelnor-view as a new user meets it in the first hour, one table of real
// runs in a scratch folder: a wrong command line, no FILE among them, is
// status 2 with the reason and the usage, as in pelnor-disk and
// pelnor-make; one rule for what draws nothing: status 1 with the reason,
// whatever kind of folder it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

ProgramRun run_view(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_VIEW_EXE, dir, args);
}

void first_hour_scene(const fs::path& dir) {
  write_file(dir / "SET.A", Bytes(8192, 0x81));
  fs::create_directory(dir / "junk");
  write_file(dir / "junk" / "a", Bytes{'a'});
  write_file(dir / "junk" / "b", Bytes{'b'});
  fs::create_directory(dir / "lone");
  write_file(dir / "lone" / "notes", Bytes{'n'});
  fs::create_directory(dir / "mypics");
  write_file(dir / "mypics" / "a.png", Bytes{0x89, 'P', 'N', 'G'});
  fs::create_directory(dir / "EMPTY");
  fs::create_directory(dir / "mixed");
  write_file(dir / "mixed" / "SET.A", Bytes(8192, 0x81));
  write_file(dir / "mixed" / "notes", Bytes{'n'});
}

struct Row {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string err;  // standard error, whole
  std::string out;  // standard output, whole
};

TEST(ViewFirstHour, EachRowSaysWhatItIsAndWhatToDo) {
  TempDir help_dir;
  // A wrong command line shows the usage lines --help begins with.
  const std::string help = run_view(help_dir.path(), {"--help"}).out;
  ASSERT_EQ(help.rfind("Usage: pelnor-view ", 0), 0u) << help;
  const std::string usage = help.substr(0, help.find("Renders"));
  const auto wrong = [&usage](const char* what, std::vector<std::string> args, const std::string& reason) {
    return Row{what, std::move(args), 2, "pelnor-view: " + reason + "\n" + usage, ""};
  };
  const std::string left_out = ": left out, not a file of a known kind\n";
  const std::vector<Row> rows = {
      // A wrong command line: status 2, the reason, the usage.
      wrong("no FILE", {}, "no FILE given"),
      wrong("a wrong option", {"--bogus", "SET.A"}, "--bogus: unknown option (pelnor-view --help lists every option)"),
      wrong("--scale without its value", {"SET.A", "--scale"}, "--scale needs N, a whole number from 1 to 8"),
      wrong("-o without its value", {"SET.A", "-o"}, "-o needs DIR"),
      wrong("a bad scale", {"--scale", "9", "SET.A"}, "--scale takes a whole number from 1 to 8, not \"9\""),
      // Nothing drawn: status 1 and the reason, for every kind of folder.
      {"a folder of files of no known kind", {"junk"}, 1,
       "pelnor-view: junk: nothing drawn: none of its 2 files is of a kind pelnor-view draws\n",
       "junk/a" + left_out + "junk/b" + left_out},
      {"the same, quiet", {"-q", "junk"}, 1,
       "pelnor-view: junk: nothing drawn: none of its 2 files is of a kind pelnor-view draws\n", ""},
      {"a folder of one such file", {"lone"}, 1,
       "pelnor-view: lone: nothing drawn: its one file is not of a kind pelnor-view draws\n", "lone/notes" + left_out},
      {"a folder of pictures", {"mypics"}, 1,
       "pelnor-view: mypics: a folder with no file to draw in it (its 1 .png picture is passed over)\n", ""},
      {"an empty folder", {"EMPTY"}, 1, "pelnor-view: EMPTY: a folder with no file to draw in it\n", ""},
      // Something drawn: the files of no known kind are only left out.
      {"a folder with a file to draw", {"mixed"}, 0, "",
       "mixed/SET.A: sheet, 280 x 192 -> mixed/SET.A.png (560 x 384)\nmixed/notes" + left_out},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    first_hour_scene(dir.path());
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_view(dir.path(), row.args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, row.out);
    if (row.status != 0) {
      EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "nothing drawn, nothing written";
    }
  }
}

}  // namespace
}  // namespace pelnor::testing
