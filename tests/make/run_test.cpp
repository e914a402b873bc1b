// Whole runs of pelnor-make as a user meets them: pictures, folders and
// clip-art files, --split, names cut, and every refusal leaving the folder
// exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "make_support.hpp"
#include "support/graphics.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MakeRun, PicturesBecomeGraphicsThroughTheProgram) {
  TempDir dir;
  const Bytes bits = random_bits(5);
  write_file(dir / "drawn.png", png_of(picture_of_bits(bits)));
  write_file(dir / "dot.png", png_of(grey_picture(1, 1, 0)));
  write_file(dir / "line.png", png_of(grey_picture(10000, 10, 0)));
  TestPicture clear{88, 52, 4, Bytes(88 * 52 * 4, 0)};  // black, all transparent
  write_file(dir / "clear.png", png_of(clear));
  for (const char* fit : {"print", "screen", "stretch"}) {
    SCOPED_TRACE(fit);
    const ProgramRun run = run_make(dir.path(), {"-o", "PIC", "--fit", fit, "drawn.png", "dot.png", "line.png", "clear.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "drawn.png: PNG picture, 88 x 52, taken pixel for pixel, 1 graphic\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "line.png: PNG picture, 10000 x 10, fit ")) << run.out;
    const Bytes dat = read_file(dir / "PIC.DAT");
    ASSERT_EQ(dat.size(), 4 * kRecord);
    const auto graphic = [&](int k) { return Bytes(dat.begin() + k * 572, dat.begin() + (k + 1) * 572); };
    EXPECT_EQ(graphic(0), bits);
    const std::string f = fit;
    EXPECT_EQ(graphic(1), f == "print" ? ink_rectangle(5, 0, 83, 52) : f == "screen" ? ink_rectangle(15, 0, 72, 52)
                                                                                     : ink_rectangle(0, 0, 88, 52));
    EXPECT_EQ(graphic(2), f == "stretch" ? ink_rectangle(0, 0, 88, 52) : ink_rectangle(0, 25, 88, 26));
    EXPECT_EQ(graphic(3), Bytes(572, 0));
    EXPECT_EQ(read_file(dir / "PIC.NAM"),
              concat({name_record("drawn"), name_record("dot"), name_record("line"), name_record("clear")}));
  }
}

TEST(MakeRun, InvertNameAndThresholdReachThePicture) {
  TempDir dir;
  write_file(dir / "grey.png", png_of(grey_picture(88, 52, 100)));
  const ProgramRun run = run_make(dir.path(), {"-o", "G", "--dither", "none", "--threshold", "101", "--invert",
                                               "--name", "A picture named at length", "grey.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "G.DAT"), Bytes(572, 0));  // all ink under the threshold, then inverted
  EXPECT_EQ(read_file(dir / "G.NAM"), name_record("A picture named"));
  EXPECT_TRUE(contains(run.out, "grey.png: name \"A picture named at length\" cut to 15 bytes: \"A picture named\"\n"))
      << run.out;
}

TEST(MakeRun, AFolderGivesItsClipArtInNameOrder) {
  TempDir dir;
  fs::create_directory(dir / "CLIPS");
  const Bytes a = random_record(1), b = random_record(2), c = random_record(3);
  write_file(dir / "CLIPS" / "b", concat({b, {1, 2, 3, 4}}));  // any four filler bytes
  write_file(dir / "CLIPS" / "A.PIC", a);
  write_file(dir / "CLIPS" / "c.rag", concat({c, filled_record(0)}));  // no clip-art size: passed over
  write_file(dir / "CLIPS" / "README", Bytes{'h', 'i'});
  fs::create_directory(dir / "CLIPS" / "sub");
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "CLIPS", "CLIPS/b"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "CLIPS: folder, 2 clip-art files (3 other entries passed over)\n"
            "CLIPS/b: clip-art file of 576 bytes, 1 graphic\n"
            "OUT.DAT, OUT.NAM: 3 graphics (3 named)\n"
            "Total: 3 graphics from 2 SOURCEs in 1 library\n");
  EXPECT_EQ(read_file(dir / "OUT.DAT"), concat({a, b, b}));
  EXPECT_EQ(read_file(dir / "OUT.NAM"), concat({name_record("A.PIC"), name_record("b"), name_record("b")}));
}

TEST(MakeRun, SplitWritesPartsPelnorConvertsWhole) {
  TempDir dir;
  const std::vector<Bytes> graphics = random_library(700, 4);
  write_file(dir / "BIG.DAT", concat(graphics));
  const ProgramRun refused = run_make(dir.path(), {"-o", "PARTS", "BIG"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "700 graphics, more than the 291 one pelnor run converts; --split")) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "PARTS.DAT"));

  write_file(dir / "PARTS.4.DAT", {});  // from an earlier run that made more
  const ProgramRun run = run_make(dir.path(), {"-o", "PARTS", "--split", "BIG"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "PARTS.1.DAT, PARTS.1.NAM: 291 graphics (0 named)\n"
                                "PARTS.2.DAT, PARTS.2.NAM: 291 graphics (0 named)\n"
                                "PARTS.3.DAT, PARTS.3.NAM: 118 graphics (0 named)\n"
                                "PARTS.4.DAT: left from an earlier run, not one of these 3 parts\n"))
      << run.out;
  const std::vector<std::size_t> sizes = {291, 291, 118};
  Bytes joined;
  for (std::size_t k = 1; k <= 3; ++k) {
    const Bytes part = read_file(dir / ("PARTS." + std::to_string(k) + ".DAT"));
    EXPECT_EQ(part.size(), sizes[k - 1] * kRecord);
    EXPECT_EQ(read_file(dir / ("PARTS." + std::to_string(k) + ".NAM")), Bytes(sizes[k - 1] * 16, 0));
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, concat(graphics));
  // Every graphic of a part is converted: 33 sheets for 291.
  const ProgramRun converted = run_pelnor(dir.path(), {"PARTS.1.DAT"});
  EXPECT_EQ(converted.status, 0);
  EXPECT_TRUE(contains(converted.out, "Done! 33 images created.")) << converted.out;
  EXPECT_TRUE(fs::exists(dir / "PARTS.1" / "SET.9"));
}

// A refused run: status 1 (2 for a wrong command line), the reason on
// standard error, and the folder as it was.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  const char* message;
  int status = 1;
};

void expect_refused(const TempDir& dir, const Refusal& c) {
  SCOPED_TRACE(c.what);
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(contains(run.err, c.message)) << run.err;
  EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "the folder changed";
}

TEST(MakeRun, ARefusedRunWritesNothing) {
  TempDir dir;
  write_file(dir / "ART.DAT", random_record(1));
  write_file(dir / "OLD.DAT", random_record(2));
  write_file(dir / "OLD.NAM", name_record("OLD"));
  const Bytes png = png_of(grey_picture(30, 20, 0));
  write_file(dir / "cut.png", Bytes(png.begin(), png.end() - 20));
  const std::string huge = "P5 100000 100000 255\n";  // from 21 bytes: refused from its header
  write_file(dir / "huge.pgm", Bytes(huge.begin(), huge.end()));
  write_file(dir / "odd.bin", Bytes(100, 7));
  write_file(dir / "empty.bin", {});
  fs::create_directory(dir / "EMPTY");
  fs::create_directory(dir / "GAP");
  write_file(dir / "GAP" / "SET.A", Bytes(8192, 0x80));
  write_file(dir / "GAP" / "SET.C", Bytes(8192, 0x80));
  const Refusal cases[] = {
      {"a truncated PNG", {"-o", "OLD", "ART", "cut.png"}, "cut.png: truncated PNG: its IDAT chunk at byte 33 needs"},
      {"a picture too large", {"-o", "OLD", "huge.pgm"}, "huge.pgm: is 100000 x 100000 pixels, more than the largest picture read from a file of 21 bytes"},
      {"an unknown kind", {"-o", "OLD", "ART", "odd.bin"}, "odd.bin: of an unknown kind (100 bytes)"},
      {"an empty file", {"-o", "OLD", "empty.bin"}, "empty.bin: of an unknown kind (0 bytes)"},
      {"nothing there", {"-o", "OLD", "NOPE"}, "NOPE: no such file, folder or library"},
      {"a library not there", {"-o", "OLD", "NOPE.DAT"}, "NOPE.DAT: no such file"},
      {"a sheet after a gap", {"-o", "OLD", "GAP"}, "SET.C: follows a missing SET.B"},
      {"no graphics", {"-o", "OLD", "EMPTY"}, "nothing written: the SOURCEs hold no graphics"},
      {"over a SOURCE", {"-o", "ART", "ART"}, "ART.DAT: is a file of the SOURCE ART, not replaced"},
      {"over a SOURCE's names", {"-o", "OLD.X", "OLD.DAT"}, "OLD.DAT: is a file of the SOURCE OLD.DAT"},
      {"the folder itself", {"-o", "EMPTY/..", "ART"}, "-o EMPTY/..: names no library file", 2},
      {"a folder's name", {"-o", "EMPTY/", "ART"}, "-o EMPTY/: names no library file", 2},
      {"--name for two pictures", {"-o", "N", "--name", "X", "huge.pgm", "huge.pgm"}, "huge.pgm: is 100000"},
      {"no -o", {"ART"}, "needs -o LIB, the library to write", 2},
      {"a bad fit", {"-o", "N", "--fit", "wide", "ART"}, "--fit takes print, screen or stretch, not \"wide\"", 2},
      {"threshold too big", {"-o", "N", "--dither", "none", "--threshold", "256", "ART"}, "0 to 255, not \"256\"", 2},
      {"threshold without none", {"-o", "N", "--threshold", "9", "ART"}, "--threshold needs --dither none", 2},
      {"no SOURCE", {"-o", "N"}, "no SOURCE given", 2},
  };
  for (const Refusal& c : cases) expect_refused(dir, c);
}

TEST(MakeRun, NameOnlyOnePicture) {
  TempDir dir;
  write_file(dir / "a.png", png_of(grey_picture(4, 4, 0)));
  write_file(dir / "b.png", png_of(grey_picture(4, 4, 255)));
  expect_refused(dir, {"--name for two pictures", {"-o", "N", "--name", "X", "a.png", "b.png"},
                       "--name names one picture, and 2 were given"});
}

#ifndef _WIN32
TEST(MakeRun, NoOutputReplacesALinkAFifoOrAFolder) {
  TempDir dir;
  write_file(dir / "ART.DAT", random_record(1));
  write_file(dir / "elsewhere", Bytes{1, 2, 3});
  fs::create_symlink("elsewhere", dir / "LINK.DAT");
  ASSERT_EQ(::mkfifo((dir / "PIPE.NAM").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "FIFO.DAT").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  write_file(dir / "NAMED.DAT", random_record(2));
  ASSERT_EQ(::mkfifo((dir / "NAMED.NAM").c_str(), 0644), 0);
  fs::create_directory(dir / "DIR.DAT");
  expect_refused(dir, {"a link", {"-o", "LINK", "ART"}, "LINK.DAT: is a symbolic link, not replaced"});
  expect_refused(dir, {"a FIFO", {"-o", "PIPE", "ART"}, "PIPE.NAM: is a FIFO, not replaced"});
  expect_refused(dir, {"a folder", {"-o", "DIR", "ART"}, "DIR.DAT: is a folder, not replaced"});
  expect_refused(dir, {"a FIFO as a library", {"-o", "N", "FIFO"}, "FIFO.DAT: is a FIFO, not a file"});
  expect_refused(dir, {"a FIFO as names", {"-o", "N", "NAMED"}, "NAMED.NAM: is a FIFO, not a file"});
  expect_refused(dir, {"a FIFO as a SOURCE", {"-o", "N", "fifo"}, "fifo: is a FIFO, not a file or a folder"});
  EXPECT_EQ(read_file(dir / "elsewhere"), (Bytes{1, 2, 3}));
}
#endif

TEST(MakeRun, AnEarlierLibraryIsReplacedWhole) {
  TempDir dir;
  write_file(dir / "ART.DAT", random_record(1));
  write_file(dir / "NEW.DAT", Bytes(5 * 572, 0x11));
  write_file(dir / "NEW.NAM", Bytes(5 * 16, 'x'));
  const ProgramRun run = run_make(dir.path(), {"-o", "NEW", "ART"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "NEW.DAT"), random_record(1));
  EXPECT_EQ(read_file(dir / "NEW.NAM"), Bytes(16, 0));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(contains(entry.path().filename().string(), ".tmp")) << entry.path();
  }
}

TEST(MakeRun, HelpAndVersion) {
  TempDir dir;
  const ProgramRun help = run_make(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "Usage: pelnor-make -o LIB"));
  const ProgramRun version = run_make(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "pelnor-make " PELNOR_EXPECTED_VERSION "\n");
  const ProgramRun unknown = run_make(dir.path(), {"--wat"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(contains(unknown.err, "--wat: unknown option (pelnor-make --help lists every option)\nUsage:"));
}

}  // namespace
}  // namespace pelnor::testing
