// A library given straight to pelnor-disk is converted in memory: the image
// holds exactly the files pelnor writes into its folder, in the order the
// converter makes them, and nothing but the image appears beside it.
#include <gtest/gtest.h>

#include "support/graphics.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

// Duplicate names (the later graphic's files replace the earlier's), two
// names whose 11-character stems meet, a name that starts with a digit, a
// graphic without a name, and a trailing fragment of a record.
void write_awkward_library(const std::filesystem::path& base) {
  std::vector<Bytes> graphics = random_library(7, 77);
  write_library(base, graphics, {"CAT", "CAT", "ABCDEFGHIJKLMN", "ABCDEFGHIJKXYZ", "1ST PLACE", "DOG"});
  Bytes data = read_file(base.string() + ".DAT");
  data.insert(data.end(), 100, 0xAA);
  write_file(base.string() + ".DAT", data);
}

TEST(DiskLibrarySource, ExtractsToExactlyWhatPelnorWrites) {
  TempDir converted, direct;
  write_awkward_library(converted / "LIB");
  write_awkward_library(direct / "LIB");
  ASSERT_EQ(run_pelnor(converted.path(), {"LIB"}).status, 0);

  const ProgramRun write = run_disk(direct.path(), {"-o", "LIB.po", "LIB.DAT"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(entries_of(direct.path()), (std::vector<std::string>{"LIB.DAT", "LIB.NAM", "LIB.po"}));
  EXPECT_NE(write.out.find("LIB/1ST.PLACE -> LIB/X1ST.PLACE\n"), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("LIB/1ST.PLACE.RAG -> LIB/X1ST.PLACE.RAG\n"), std::string::npos) << write.out;

  ASSERT_EQ(run_disk(direct.path(), {"--extract", "LIB.po", "out"}).status, 0);
  std::map<std::string, Bytes> expected = tree_of(converted / "LIB");
  for (const char* tail : {"", ".RAG", ".RAX"}) {  // the one name ProDOS cannot take as it is
    auto node = expected.extract("1ST.PLACE" + std::string(tail));
    ASSERT_FALSE(node.empty()) << tail;
    node.key() = "X1ST.PLACE" + std::string(tail);
    expected.insert(std::move(node));
  }
  EXPECT_EQ(tree_of(direct / "out" / "LIB"), expected);
}

TEST(DiskLibrarySource, FilesKeepTheConvertersOrder) {
  TempDir dir;
  write_library(dir / "ART", random_library(10, 3), {"CAT", "DOG"});
  ASSERT_EQ(run_disk(dir.path(), {"ART"}).status, 0);
  const ReadBack back = read_back(dir / "ART.po");
  std::vector<std::string> paths;
  for (const auto& entry : back.catalog.entries) paths.push_back(entry.path);
  // The sheet is made with its set's first graphic, each named graphic's files with it; SET.B at graphic 10.
  const std::vector<std::string> expected{"/ART",         "/ART/SET.A",   "/ART/CAT", "/ART/CAT.RAG",
                                          "/ART/CAT.RAX", "/ART/DOG",     "/ART/DOG.RAG", "/ART/DOG.RAX",
                                          "/ART/SET.B"};
  EXPECT_EQ(paths, expected);
}

TEST(DiskLibrarySource, AFailingLibraryWritesNoImage) {
  TempDir dir;
  std::filesystem::create_directory(dir / "GOOD");
  write_file(dir / "GOOD" / "A", Bytes{1});
  const ProgramRun missing = run_disk(dir.path(), {"-o", "X.po", "GOOD", "NOPE"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "pelnor-disk: NOPE: Unable to open NOPE.DAT\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "X.po"));
  EXPECT_FALSE(std::filesystem::exists(dir / "NOPE"));
}

TEST(DiskLibrarySource, SeveralSourcesShareOneVolume) {
  TempDir dir;
  write_named_library(dir / "ONE", 4, 1);
  write_named_library(dir / "TWO", 4, 2);
  ASSERT_EQ(run_pelnor(dir.path(), {"TWO"}).status, 0);  // one library, one converted folder
  const ProgramRun run = run_disk(dir.path(), {"--volume", "both", "-o", "BOTH.po", "ONE", "TWO/"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("volume both -> BOTH\n"), std::string::npos) << run.out;
  ASSERT_EQ(run_disk(dir.path(), {"--extract", "BOTH.po", "out"}).status, 0);
  EXPECT_EQ(entries_of(dir / "out"), (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_EQ(tree_of(dir / "out" / "TWO"), tree_of(dir / "TWO"));
  EXPECT_EQ(tree_of(dir / "out" / "ONE").size(), 1u + 4 * 3);
}

}  // namespace
}  // namespace pelnor::testing
