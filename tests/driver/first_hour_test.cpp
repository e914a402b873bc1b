// What a new user meets first, run as they run it: asking for help or the
// version, mistyping a library's name, naming more than one library. The
// console lines and the exit status stay what they always were; standard
// error adds why a library did not open, the name meant, and what was left
// aside. Every file in the folder stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/conversion_support.hpp"

#ifndef PELNOR_VERSION
#error "PELNOR_VERSION must name the project version"
#endif

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "Usage is: \"Pelnor [old printshop.DAT]\"\n"
    "Output1:   Apple II Bsaved Images for use with ProDOS Quillet.\n"
    "Output2:   Individual Apple II Quillet Automatically Named.\n";

const std::string kHelp = kUsage +
    "       pelnor --help | -h | --version\n"
    "Converts the library LIB.DAT, with its names LIB.NAM when there, into the\n"
    "folder LIB beside it; LIB may be given as LIB, LIB.DAT or LIB.NAM.\n"
    "Output1, the \"images\" of the closing line: the sheet files SET.A, SET.B, ...,\n"
    "  each an Apple II hi-res screen of nine graphics saved as BSAVE saves it,\n"
    "  to BLOAD at $2000 under ProDOS.\n"
    "Output2, the \"quillet\": for every graphic named in LIB.NAM, its picture\n"
    "  copy, a clip-art file of the graphic named after it, and STEM.RAG and\n"
    "  STEM.RAX, its small hi-res bitmap plain and run-length coded (STEM: the\n"
    "  name's first 11 characters).\n"
    "  --help, -h   show this text\n"
    "  --version    show the version\n";

// "Unable to open NAME." on the console, as it always was.
std::string unable(const std::string& name) { return banner() + "Unable to open " + name + ".\n"; }

// The system's words for a file that is not there.
std::string missing(const std::string& name) { return "pelnor: " + name + ": " + std::strerror(ENOENT); }

// A name holding a control byte: no such file on POSIX systems; on Windows
// no file can have such a name, and the system says the name is invalid.
std::string unnamable(const std::string& name) {
#ifdef _WIN32
  return "pelnor: " + name + ": " + std::strerror(EINVAL);
#else
  return missing(name);
#endif
}

constexpr const char* kOneLibrary = " ignored: a run converts one library";

TEST(FirstHour, HelpVersionMistypedNamesAndExtraArgumentsAreAnsweredOnTheRightStream) {
  // The scratch folder: the library SAMPLE (two graphics, named), a second
  // library B, a library in a folder, and a file named as an option.
  TempDir tmp;
  const std::vector<Bytes> graphics = random_library(2, 27);
  write_file(tmp / "SAMPLE.DAT", concat(graphics));
  write_file(tmp / "SAMPLE.NAM", name_file({"cat", "dog"}));
  write_file(tmp / "B.DAT", concat(random_library(1, 5)));
  fs::create_directory(tmp / "LIBS");
  write_file(tmp / "LIBS" / "Pictures.dat", concat(graphics));
  write_file(tmp / "--help.DAT", concat(graphics));  // no library is reached by --help
  write_file(tmp / "NOTES.TXT", Bytes{'h', 'i'});

  const std::string converted = banner() + directory_line("SAMPLE") + closing(1, 2);
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::string made = "";  // the one folder the run may make
    bool cased = false;     // only where file names tell case apart
  } cases[] = {
      // Help and the version: standard output, status 0, nothing opened.
      {{"--help"}, 0, banner() + kHelp, ""},
      {{"-h"}, 0, banner() + kHelp, ""},
      {{"--help", "SAMPLE"}, 0, banner() + kHelp, ""},
      {{"--version"}, 0, std::string("pelnor ") + PELNOR_VERSION + "\n", ""},
      {{}, 0, banner() + kUsage, ""},
      // A library that is not there: the console's line, then the reason and
      // the name meant, shown as a path from where the user stands.
      {{"SAMPL"}, 1, unable("SAMPL.DAT"), missing("SAMPL.DAT") + "; SAMPLE.DAT is there\n"},
      {{"sample"}, 1, unable("sample.DAT"), missing("sample.DAT") + "; SAMPLE.DAT is there\n", "", true},
      {{"SAMPEL.NAM"}, 1, unable("SAMPEL.DAT"), missing("SAMPEL.DAT") + "; SAMPLE.DAT is there\n"},
      {{"LIBS/PICTURE"}, 1, unable("LIBS/PICTURE.DAT"), missing("LIBS/PICTURE.DAT") + "; LIBS/Pictures.dat is there\n"},
      {{"SAMPLE2/SAMPLE"}, 1, unable("SAMPLE2/SAMPLE.DAT"), missing("SAMPLE2/SAMPLE.DAT") + "\n"},
      {{"ART"}, 1, unable("ART.DAT"), missing("ART.DAT") + "\n"},
      {{"NOTES"}, 1, unable("NOTES.DAT"), missing("NOTES.DAT") + "\n"},
      {{"X\x1B[2J"}, 1, unable("X\x1B[2J.DAT"), unnamable("X\\x1B[2J.DAT") + "\n"},
      {{"-v"}, 1, unable("-v.DAT"), missing("-v.DAT") + "; pelnor takes no options but --help, -h and --version\n"},
      // More than one library: the first is converted, the rest named.
      {{"SAMPLE", "B.DAT"}, 0, converted,
       std::string("pelnor: B.DAT") + kOneLibrary + " (pelnor B.DAT converts that one)\n", "SAMPLE"},
      {{"SAMPLE.DAT", "B", "C"}, 0, converted,
       std::string("pelnor: B and C") + kOneLibrary + " (run pelnor once for each)\n", "SAMPLE"},
      {{"SAMPLE", "B", "C", "D\x07", "E", "F"}, 0, converted,
       std::string("pelnor: B, C, D\\x07 and 2 more") + kOneLibrary + " (run pelnor once for each)\n", "SAMPLE"},
      {{"SAMPLE", ""}, 0, converted, std::string("pelnor: \"\"") + kOneLibrary + " (pelnor \"\" converts that one)\n",
       "SAMPLE"},
      {{"ART", "B.DAT"}, 1, unable("ART.DAT"),
       std::string("pelnor: B.DAT") + kOneLibrary + " (pelnor B.DAT converts that one)\n" + missing("ART.DAT") + "\n"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.cased) continue;  // Windows finds sample.DAT as SAMPLE.DAT
#endif
    const std::string what = c.args.empty() ? std::string("(no argument)") : c.args[0];
    auto before = snapshot_tree(tmp.path());
    const ProgramRun r = run_pelnor(tmp.path(), c.args);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
    auto after = snapshot_tree(tmp.path());
    if (!c.made.empty()) {
      EXPECT_EQ(read_tree(tmp / c.made), [&] {
        Tree expected = model_sheets(graphics);
        add_picture_files(expected, "CAT", graphics[0]);
        add_picture_files(expected, "DOG", graphics[1]);
        return expected;
      }()) << what;
      std::erase_if(after, [&](const auto& entry) {
        return entry.first == c.made || entry.first.rfind(c.made + "/", 0) == 0;
      });
      fs::remove_all(tmp / c.made);
    }
    EXPECT_TRUE(after == before) << what << ": the folder changed";
  }
}

}  // namespace
}  // namespace pelnor::testing
