// A run that could not give every graphic its files says so on standard
// error, one line per kind of loss, while its console lines and status stay
// exactly as they are: graphics past the last set, and files a later file
// of the same name replaced (picture names that meet, .RAG/.RAX names that
// share their first 11 characters, a picture named like a sheet).
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/conversion_support.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> numbered_names(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t k = 1; k <= count; ++k) names.push_back("G" + std::to_string(k));
  return names;
}

constexpr const char* kKeepAll = ", or put the library on a disk with pelnor-disk LIB.DAT, which keeps every graphic";

TEST(LostGraphics, EachKindOfLossIsNamedOnStandardErrorAndTheConsoleStaysAsItIs) {
  const struct {
    const char* what;
    std::size_t graphics;
    std::vector<std::string> names;  // empty: no name file
    int images;
    int pictures;
    std::string said;
  } cases[] = {
      {"nothing lost", 291, numbered_names(291), 33, 291, ""},
      {"no name file, nothing lost", 20, {}, 3, -1, ""},
      {"graphics past the last set", 300, {}, 33, -1,
       "pelnor: LIB.DAT: graphics 292 to 300 not converted: a run takes 291 graphics (sets A to 9); "
       "pelnor-make --split -o PART LIB.DAT makes libraries of 291 graphics each, to convert one by one\n"},
      {"one graphic past the last set", 292, numbered_names(292), 33, 291,
       "pelnor: LIB.DAT: graphic 292 not converted: a run takes 291 graphics (sets A to 9); "
       "pelnor-make --split -o PART LIB.DAT makes libraries of 291 graphics each, to convert one by one\n"},
      {"two names, one picture name", 2, {"my cat", "MY CAT"}, 1, 2,
       "pelnor: 1 picture copy replaced by a later file of the same name: MY.CAT (graphic 1's picture copy, by "
       "graphic 2's picture copy); give those graphics names that differ in LIB.NAM" + std::string(kKeepAll) + "\n"
       "pelnor: 2 .RAG and .RAX files replaced by a later file of the same name: MY.CAT.RAG/.RAX (graphic 1's, by "
       "graphic 2's); those names are the picture name's first 11 characters: give those graphics names that differ "
       "within them in LIB.NAM" + std::string(kKeepAll) + "\n"},
      {"names that share their first 11 characters", 3, {"CATERPILLARS", "DOG", "CATERPILLAR 2"}, 1, 3,
       "pelnor: 2 .RAG and .RAX files replaced by a later file of the same name: CATERPILLAR.RAG/.RAX (graphic 1's, "
       "by graphic 3's); those names are the picture name's first 11 characters: give those graphics names that "
       "differ within them in LIB.NAM" + std::string(kKeepAll) + "\n"},
      {"pictures named like sheets", 10, {"SET.B", "B", "C", "D", "E", "F", "G", "H", "I", "SET.A"}, 2, 10,
       "pelnor: 1 sheet file replaced by a later file of the same name: SET.A (the sheet SET.A, by graphic 10's "
       "picture copy); rename those graphics in LIB.NAM: SET. and a set letter names a sheet\n"
       "pelnor: 1 picture copy replaced by a later file of the same name: SET.B (graphic 1's picture copy, by the "
       "sheet SET.B); give those graphics names that differ in LIB.NAM" + std::string(kKeepAll) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::vector<Bytes> graphics = random_library(c.graphics, 7);
    write_file(dir / "LIB.DAT", concat(graphics));
    if (!c.names.empty()) write_file(dir / "LIB.NAM", name_file(c.names));
    const ProgramRun run = run_pelnor(dir.path(), {"LIB"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, banner() + directory_line("LIB") +
                           (c.pictures < 0 ? closing(c.images) : closing(c.images, c.pictures)));
    EXPECT_EQ(run.err, c.said);
  }
}

// The files themselves are the format's: the later graphic's, whole.
TEST(LostGraphics, TheLaterGraphicsFileIsTheOneKept) {
  TempDir dir;
  const std::vector<Bytes> graphics = random_library(2, 9);
  write_file(dir / "LIB.DAT", concat(graphics));
  write_file(dir / "LIB.NAM", name_file({"my cat", "MY CAT"}));
  ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
  Tree expected = model_sheets(graphics);
  add_picture_files(expected, "MY.CAT", graphics[1]);
  EXPECT_EQ(read_tree(dir / "LIB"), expected);
}

}  // namespace
}  // namespace pelnor::testing
