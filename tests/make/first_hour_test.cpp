// pelnor-make as a new user meets it in the first hour, one table of real
// runs in a scratch folder: a wrong command line is status 2 with the
// reason and the usage, as in pelnor-disk and pelnor-view; every refusal
// says what to do; a folder of the user's pictures gives a graphic of each
// picture (those pelnor-view made passed over); --help names every kind of
// SOURCE.
#include <gtest/gtest.h>

#include "make/options.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"
#include "view/png_mark.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

// A PNG as pelnor-view writes one: the picture with the mark after IHDR.
Bytes marked(Bytes png) {
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(view::kMarkAt), view::kMark.begin(), view::kMark.end());
  return png;
}

const Bytes kBits = random_bits(11);

void first_hour_scene(const fs::path& dir) {
  write_library(dir / "SAMPLE", {random_record(1), random_record(2)}, {"ONE", "TWO"});
  write_file(dir / "photo.png", png_of(grey_picture(40, 30, 90)));
  fs::create_directory(dir / "mypics");
  write_file(dir / "mypics" / "a.png", png_of(picture_of_bits(kBits)));
  write_file(dir / "mypics" / "B.PNG", png_of(grey_picture(88, 52, 0)));
  write_file(dir / "mypics" / "a.png.png", marked(png_of(grey_picture(20, 20, 255))));  // pelnor-view mypics/a.png
  write_file(dir / "mypics" / "notes.txt", Bytes{'h', 'i'});
  fs::create_directory(dir / "one");
  write_file(dir / "one" / "c.png", png_of(picture_of_bits(kBits)));
  write_file(dir / "one" / "CLIP", random_record(3));
  fs::create_directory(dir / "EMPTY");
  fs::create_directory(dir / "broken");
  const Bytes png = png_of(grey_picture(30, 20, 0));
  write_file(dir / "broken" / "cut.png", Bytes(png.begin(), png.end() - 20));
}

struct Row {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string err;  // standard error, whole
  std::string out;  // standard output, whole
};

std::vector<Row> rows() {
  const std::string usage = std::string(make::kUsage);
  const auto wrong = [&usage](const char* what, std::vector<std::string> args, const std::string& reason) {
    return Row{what, std::move(args), 2, "pelnor-make: " + reason + "\n" + usage, ""};
  };
  return {
      // A wrong command line: status 2, the reason, the usage.
      wrong("a wrong option", {"--wat", "-o", "X", "SAMPLE"}, "--wat: unknown option (pelnor-make --help lists every option)"),
      wrong("-o without its value", {"SAMPLE", "-o"}, "-o needs LIB, the library to write"),
      wrong("--fit without its value", {"-o", "X", "SAMPLE", "--fit"}, "--fit needs print, screen or stretch"),
      wrong("--dither without its value", {"-o", "X", "SAMPLE", "--dither"}, "--dither needs auto, pattern, floyd, atkinson or none"),
      wrong("--threshold without its value", {"-o", "X", "SAMPLE", "--threshold"},
            "--threshold needs N, a whole number from 0 to 255"),
      wrong("--name without its value", {"-o", "X", "SAMPLE", "--name"}, "--name needs TEXT, the picture's name"),
      wrong("a bad fit", {"-o", "X", "--fit", "wide", "SAMPLE"}, "--fit takes print, screen or stretch, not \"wide\""),
      wrong("a bad dither", {"-o", "X", "--dither", "blue", "SAMPLE"},
            "--dither takes auto, pattern, floyd, atkinson or none, not \"blue\""),
      wrong("a bad threshold", {"-o", "X", "--dither", "none", "--threshold", "256", "SAMPLE"},
            "--threshold takes a whole number from 0 to 255, not \"256\""),
      wrong("no SOURCE", {"-o", "X"}, "no SOURCE given"),
      wrong("no -o", {"SAMPLE"}, "needs -o LIB, the library to write (LIB.DAT and LIB.NAM)"),
      wrong("-o names a folder", {"-o", "mypics/", "SAMPLE"},
            "-o mypics/: names no library file (-o LIB writes LIB.DAT and LIB.NAM)"),
      wrong("--threshold with a dither", {"-o", "X", "--threshold", "50", "photo.png"}, "--threshold needs --dither none"),
      // A refusal: status 1, what to do.
      {"--name for a folder of two pictures", {"-o", "X", "--name", "Cat", "mypics"}, 1,
       "pelnor-make: nothing written: --name names one picture, and 2 were given; without --name each is named after "
       "its file\n",
       "mypics: folder, 2 pictures (1 picture pelnor-view made and 1 other entry passed over)\n"},
      {"a folder of nothing", {"-o", "X", "EMPTY"}, 1,
       "pelnor-make: nothing written: the SOURCEs hold no graphics (pelnor-make --help says what each kind of SOURCE "
       "gives)\n",
       "EMPTY: folder, 0 clip-art files or pictures\n"},
      {"a damaged picture in a folder", {"-o", "X", "broken"}, 1,
       "pelnor-make: " + (fs::path("broken") / "cut.png").string() +
           ": truncated PNG: its IDAT chunk at byte 33 needs 28 bytes, and the file has 20 more\n"
           "pelnor-make: nothing written: 1 SOURCE of 1 could not be used\n",
       ""},
      // A folder of the user's pictures: a graphic of each.
      {"a folder of pictures", {"-o", "X", "mypics"}, 0, "",
       "mypics: folder, 2 pictures (1 picture pelnor-view made and 1 other entry passed over)\n"
       "X.DAT, X.NAM: 2 graphics (2 named)\n"
       "Total: 2 graphics from 1 SOURCE in 1 library\n"},
      {"a folder of clip art and a picture, --name", {"-o", "X", "--name", "Cat", "one"}, 0, "",
       "one: folder, 1 clip-art file and 1 picture\n"
       "X.DAT, X.NAM: 2 graphics (2 named)\n"
       "Total: 2 graphics from 1 SOURCE in 1 library\n"},
  };
}

TEST(MakeFirstHour, EachRowSaysWhatItIsAndWhatToDo) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    first_hour_scene(dir.path());
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), row.args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, row.out);
    if (row.status != 0) {
      EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "a refusal leaves every file as it was";
    }
  }
}

// The graphics of a folder's pictures are those each picture gives named
// on its own, in name order ("B.PNG" before "a.png"), named by its stem.
TEST(MakeFirstHour, AFolderGivesEachPictureAsTheSamePictureNamedAlone) {
  TempDir dir;
  first_hour_scene(dir.path());
  ASSERT_EQ(run_make(dir.path(), {"-o", "X", "mypics"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "A", "mypics/a.png"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "B", "mypics/B.PNG"}).status, 0);
  EXPECT_EQ(read_file(dir / "A.DAT"), kBits);
  EXPECT_EQ(read_file(dir / "X.DAT"), concat({read_file(dir / "B.DAT"), read_file(dir / "A.DAT")}));
  EXPECT_EQ(read_file(dir / "X.NAM"), concat({name_record("B"), name_record("a")}));
  ASSERT_EQ(run_make(dir.path(), {"-o", "C", "--name", "Cat", "one"}).status, 0);
  EXPECT_EQ(read_file(dir / "C.DAT"), concat({random_record(3), kBits}));
  EXPECT_EQ(read_file(dir / "C.NAM"), concat({name_record("CLIP"), name_record("Cat")}));
}

TEST(MakeFirstHour, HelpNamesEveryKindOfSource) {
  TempDir dir;
  const ProgramRun help = run_make(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, std::string(make::kUsage) + make::kHelpDetails);
  for (const char* kind : {"libraries", "folders pelnor wrote", "other folders (their clip-art files and pictures)",
                           "clip-art files", "disk images (ProDOS or DOS 3.3", "pictures (PNG, GIF"}) {
    EXPECT_NE(help.out.find(kind), std::string::npos) << kind;
  }
}

}  // namespace
}  // namespace pelnor::testing
