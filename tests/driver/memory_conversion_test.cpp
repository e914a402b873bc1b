// A conversion into memory makes exactly the files a run on disk makes, in
// the order the run makes them, and touches nothing on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/conversion_run.hpp"
#include "driver/conversion_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

Tree tree_of(const MemoryFolder& folder) {
  Tree tree;
  for (const MemoryFile& file : folder.files) tree[file.name] = file.bytes;
  return tree;
}

std::vector<std::string> names_of(const MemoryFolder& folder) {
  std::vector<std::string> names;
  for (const MemoryFile& file : folder.files) names.push_back(file.name);
  return names;
}

class MemoryConversionTest : public ::testing::Test {
 protected:
  void write_library(const std::vector<Bytes>& graphics, const std::vector<std::string>& names,
                     const Bytes& tail = {}) {
    write_file(tmp_ / "LIB.DAT", concat({concat(graphics), tail}));
    write_file(tmp_ / "LIB.NAM", name_file(names));
  }
  TempDir tmp_;
};

TEST_F(MemoryConversionTest, GivesWhatTheProgramWritesToDisk) {
  struct Case {
    const char* what;
    std::size_t graphics;
    std::vector<std::string> names;
    Bytes tail;
  };
  const Case cases[] = {
      {"duplicate names", 12, {"cat", "dog", "cat", "CAT", "dog"}, {}},
      {"stems alike in eleven characters", 10, {"ABCDEFGHIJKLM", "ABCDEFGHIJKXY", "abcdefghijk"}, {}},
      {"a trailing fragment", 20, {"one", "two"}, Bytes(100, 0x55)},
      {"more than a run holds", 300, std::vector<std::string>(300, "same"), {}},
      {"unusable names", 4, {"", ".", "..", "ok"}, {}},
      // A copy named like the open sheet is written over by the sheet.
      {"pictures named like sheets", 12, {"set a", "SET B", "x", "SET.A"}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Bytes> graphics = random_library(c.graphics, 41);
    write_library(graphics, c.names, c.tail);
    fs::remove_all(literal_path(tmp_ / "LIB"));
    MemoryFolder folder;
    const MemoryConversion conversion = convert_into_memory((tmp_ / "LIB").string(), folder);
    EXPECT_EQ(conversion.status, 0) << c.what;
    EXPECT_EQ(conversion.failures, "") << c.what;
    EXPECT_EQ(conversion.base, (tmp_ / "LIB").string()) << c.what;
    EXPECT_FALSE(fs::exists(tmp_ / "LIB")) << c.what;

    ASSERT_EQ(run_pelnor(tmp_.path(), {"LIB"}).status, 0) << c.what;
    EXPECT_EQ(tree_of(folder), read_tree(tmp_ / "LIB")) << c.what;
    EXPECT_EQ(folder.files.size(), tree_of(folder).size()) << c.what << ": a name twice";
  }
}

TEST_F(MemoryConversionTest, KeepsTheOrderInWhichTheRunMakesItsFiles) {
  write_library(random_library(10, 3), {"b", "a", "b"});
  MemoryFolder folder;
  ASSERT_EQ(convert_into_memory((tmp_ / "LIB").string(), folder).status, 0);
  // The sheet is made at its set's first graphic; a name made again keeps
  // its first place.
  const std::vector<std::string> order{"SET.A", "B", "B.RAG", "B.RAX", "A", "A.RAG", "A.RAX", "SET.B"};
  EXPECT_EQ(names_of(folder), order);
}

TEST_F(MemoryConversionTest, ReportsFailuresAsLinesAndPrintsNothing) {
  MemoryFolder folder;
  const MemoryConversion missing = convert_into_memory((tmp_ / "ART").string(), folder);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.failures, "Unable to open " + (tmp_ / "ART.DAT").string() + ".\n");
  EXPECT_TRUE(folder.files.empty());

  write_file(tmp_ / "LIB.DAT", concat(random_library(2, 5)));
  fs::create_directory(tmp_ / "LIB.NAM");  // a name file that cannot be read
  const MemoryConversion unreadable = convert_into_memory((tmp_ / "LIB").string(), folder);
  EXPECT_EQ(unreadable.status, 1);
#ifndef _WIN32
  EXPECT_EQ(unreadable.failures, "Unable to read " + (tmp_ / "LIB.NAM").string() + ".\n");
#endif
  EXPECT_EQ(names_of(folder), std::vector<std::string>{"SET.A"});
  EXPECT_FALSE(fs::exists(tmp_ / "LIB"));
}

// Given a console, the run in memory prints the program's own lines after
// its banner: the directory, every failure where it happens, the closing.
TEST_F(MemoryConversionTest, PrintsTheProgramsLinesToAConsoleWhenGivenOne) {
  struct Case {
    const char* what;
    bool names;
    bool unreadable_names;
  };
  const Case cases[] = {{"named", true, false}, {"no name file", false, false}, {"an unreadable name file", false, true}};
  for (const Case& c : cases) {
    fs::remove_all(literal_path(tmp_ / "LIB"));
    fs::remove_all(tmp_ / "LIB.NAM");
    write_file(tmp_ / "LIB.DAT", concat(random_library(11, 9)));
    if (c.names) write_file(tmp_ / "LIB.NAM", name_file({"one", "two"}));
    if (c.unreadable_names) fs::create_directory(tmp_ / "LIB.NAM");
    const ProgramRun program = run_pelnor(tmp_.path(), {"LIB"});
    fs::remove_all(literal_path(tmp_ / "LIB"));

    const fs::path was = fs::current_path();
    fs::current_path(tmp_.path());
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    MemoryFolder folder;
    const MemoryConversion conversion = convert_into_memory("LIB", folder, console);
    fs::current_path(was);
    std::string printed;
    std::rewind(console);
    for (int ch; (ch = std::fgetc(console)) != EOF;) printed += static_cast<char>(ch);
    std::fclose(console);

    EXPECT_EQ(conversion.status, program.status) << c.what;
    EXPECT_EQ(banner() + printed, program.out) << c.what;
    EXPECT_FALSE(fs::exists(tmp_ / "LIB")) << c.what;
  }
}

// The library's own folder and every folder above it, by any name or link.
TEST_F(MemoryConversionTest, RefusesTheBaseNamesARunOnDiskRefuses) {
  fs::create_directory(tmp_ / "LIBS");
  write_file(tmp_ / "LIBS" / ".DAT", concat(random_library(3, 1)));
  write_file(tmp_ / "..DAT", concat(random_library(3, 1)));
  write_file(tmp_ / "LIBS" / "...DAT", concat(random_library(3, 1)));
  write_file(tmp_ / "LIBS" / "UP.DAT", concat(random_library(3, 1)));
  struct Case { std::string argument; std::string base; };
  const std::string libs = (tmp_ / "LIBS").string() + "/";
  std::vector<Case> cases = {{libs + ".DAT", libs},
                             {libs, libs},
                             {(tmp_ / "..").string(), (tmp_ / ".").string()},
                             {libs + "...DAT", libs + ".."},
                             {libs + "UP", libs + "UP"}};
#ifdef _WIN32
  cases.pop_back();  // symbolic links need privileges on Windows
#else
  fs::create_directory_symlink("..", tmp_ / "LIBS" / "UP");  // LIBS/UP is the folder above LIBS
#endif
  const auto before = snapshot_tree(tmp_.path());
  for (const Case& c : cases) {
    MemoryFolder folder;
    const MemoryConversion conversion = convert_into_memory(c.argument, folder);
    EXPECT_EQ(conversion.status, 1) << c.argument;
    EXPECT_EQ(conversion.failures, "Unable to enter directory " + c.base + ".\n") << c.argument;
    EXPECT_TRUE(folder.files.empty()) << c.argument;
  }
  EXPECT_TRUE(snapshot_tree(tmp_.path()) == before);
}

}  // namespace
}  // namespace pelnor::testing
