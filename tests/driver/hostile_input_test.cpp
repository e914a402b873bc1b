// Hostile command lines and file systems: each gives a clear message and the
// right status, leaves no partial file, touches nothing outside the output
// directory and leaves the inputs as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/conversion_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_ = random_library(12, 31);
    library_ = concat(graphics_);
    names_ = name_file({"one", "two", "three"});
  }

  // Writes the library under `base`, runs pelnor on `argument`, and checks
  // that the inputs are unchanged and that the only new entry is `base`.
  ProgramRun convert(const std::string& base, const std::string& argument, const char* console = nullptr) {
    write_file(tmp_ / (base + ".DAT"), library_);
    write_file(tmp_ / (base + ".NAM"), names_);
    const ProgramRun r = run_pelnor(tmp_.path(), {argument}, console);
    EXPECT_EQ(read_file(tmp_ / (base + ".DAT")), library_);
    EXPECT_EQ(read_file(tmp_ / (base + ".NAM")), names_);
    for (const auto& entry : fs::directory_iterator(tmp_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == base + ".DAT" || name == base + ".NAM" || name == base) << name;
    }
    return r;
  }

  Tree expected_outputs() {
    Tree expected = model_sheets(graphics_);
    add_picture_files(expected, "ONE", graphics_[0]);
    add_picture_files(expected, "TWO", graphics_[1]);
    add_picture_files(expected, "THREE", graphics_[2]);
    return expected;
  }

  TempDir tmp_;
  std::vector<Bytes> graphics_;
  Bytes library_, names_;
};

TEST_F(HostileInputTest, OddCharactersInTheArgumentAreTakenAsTheyStand) {
  const std::string bases[] = {
      "my library", "line\nbreak", std::string("ctl\x01\x1b[0m"), "caf\xc3\xa9 \xff\xfe",
      "-dash", "semi;colon $(echo no)", "quote\"'",
  };
  for (const std::string& base : bases) {
    const ProgramRun r = convert(base, base + ".DAT");
    EXPECT_EQ(r.status, 0) << base;
    EXPECT_EQ(r.out, banner() + directory_line(base) + closing(2, 3)) << base;
    EXPECT_TRUE(read_tree(tmp_ / base) == expected_outputs()) << base;
    fs::remove_all(tmp_ / base);
    fs::remove(tmp_ / (base + ".DAT"));
    fs::remove(tmp_ / (base + ".NAM"));
  }
}

TEST_F(HostileInputTest, ArgumentThatNamesADirectory) {
  fs::create_directory(tmp_ / "FOLDER");
  const ProgramRun r = run_pelnor(tmp_.path(), {"FOLDER"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to open FOLDER.DAT.\n");
  EXPECT_TRUE(fs::is_empty(tmp_ / "FOLDER"));
}

TEST_F(HostileInputTest, ArgumentOfTenThousandCharacters) {
  const std::string argument(10000, 'x');
  const ProgramRun r = run_pelnor(tmp_.path(), {argument + ".DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to open " + argument + ".DAT.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(HostileInputTest, FullDiskAtEveryKindOfOutputFile) {
  // The three names belong to graphics 1-3, all in set A.
  struct Case { const char* file; const char* message; int images, pictures; };
  const Case cases[] = {
      {"SET.A", "Unable to write SET.A.\n", 0, 3},
      {"SET.B", "Unable to write SET.B.\n", 1, 3},
      {"TWO", "Unable to write TWO.\n", 1, 1},
      {"TWO.RAG", "Unable to write TWO.RAG.\n", 1, 2},
      {"TWO.RAX", "Unable to write TWO.RAX.\n", 1, 2},
  };
  for (const Case& c : cases) {
    fs::remove_all(tmp_ / "LIB");
    fs::create_directory(tmp_ / "LIB");
    fs::create_symlink("/dev/full", tmp_ / "LIB" / c.file);
    const ProgramRun r = convert("LIB", "LIB");
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, banner() + directory_line("LIB") + c.message + closing(c.images, c.pictures)) << c.file;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "LIB" / c.file))) << c.file;
    // Every file left is whole: sheets 8192 bytes, copies 576, bitmaps 678.
    for (const auto& [name, bytes] : read_tree(tmp_ / "LIB")) {
      const std::size_t size = bytes.size();
      if (name.rfind("SET.", 0) == 0) {
        EXPECT_EQ(size, 8192U) << name;
      } else if (name.size() > 4 && name.substr(name.size() - 4) == ".RAG") {
        EXPECT_EQ(size, 678U) << name;
      } else if (name.size() > 4 && name.substr(name.size() - 4) == ".RAX") {
        EXPECT_EQ(bytes, model_compressed(graphics_[name == "ONE.RAX" ? 0 : name == "TWO.RAX" ? 1 : 2])) << name;
      } else {
        EXPECT_EQ(size, 576U) << name;
      }
    }
  }
}

TEST_F(HostileInputTest, OutputDirectoryNameTakenByAFile) {
  write_file(tmp_ / "LIB", Bytes{1, 2, 3});
  const ProgramRun r = convert("LIB", "LIB.DAT");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to enter directory LIB.\n");
  EXPECT_EQ(read_file(tmp_ / "LIB"), (Bytes{1, 2, 3}));
}

TEST_F(HostileInputTest, ConsoleThatCannotTakeTheMessagesFailsTheRun) {
  const ProgramRun r = convert("LIB", "LIB", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(read_tree(tmp_ / "LIB") == expected_outputs());  // the files are all there
}

TEST_F(HostileInputTest, InputsThatAreDirectories) {
  fs::create_directory(tmp_ / "D.DAT");
  ProgramRun r = run_pelnor(tmp_.path(), {"D"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + "Unable to read D.DAT.\n" + closing(0));

  write_file(tmp_ / "N.DAT", library_);
  fs::create_directory(tmp_ / "N.NAM");
  r = run_pelnor(tmp_.path(), {"N"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner() + directory_line("N") + "Unable to read N.NAM.\n" + closing(2, 0));
  EXPECT_TRUE(read_tree(tmp_ / "N") == model_sheets(graphics_));
  EXPECT_EQ(read_file(tmp_ / "N.DAT"), library_);
}

}  // namespace
}  // namespace pelnor::testing
