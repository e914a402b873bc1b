// A library given straight to pelnor-disk is converted in memory: the image
// holds the files pelnor writes into its folder, in the order the converter
// makes them, and files of their own for the graphics pelnor gives none,
// and nothing but the image appears beside it.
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

// The converter's sheets and the files of every graphic whose name is its
// own, as pelnor writes them; graphics whose names meet (CAT twice, two
// names alike in their first 11 characters) and a graphic without a name,
// which pelnor leaves without files of their own, get them under numbered
// and made names: every graphic arrives.
TEST(DiskLibrarySource, ExtractsToWhatPelnorWritesAndEveryGraphicItDrops) {
  TempDir converted, direct;
  write_awkward_library(converted / "LIB");
  write_awkward_library(direct / "LIB");
  ASSERT_EQ(run_pelnor(converted.path(), {"LIB"}).status, 0);

  const ProgramRun write = run_disk(direct.path(), {"-o", "LIB.po", "LIB.DAT"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.err, "") << "nothing is lost";
  EXPECT_EQ(entries_of(direct.path()), (std::vector<std::string>{"LIB.DAT", "LIB.NAM", "LIB.po"}));
  EXPECT_NE(write.out.find("LIB/1ST.PLACE -> LIB/X1ST.PLACE\n"), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("LIB/1ST.PLACE.RAG -> LIB/X1ST.PLACE.RAG\n"), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("LIB.DAT: 3 graphics renamed to keep files of their own: 2 numbered and 1 without a name "
                           "(-v lists them)\n"),
            std::string::npos)
      << write.out;

  ASSERT_EQ(run_disk(direct.path(), {"--extract", "LIB.po", "out"}).status, 0);
  std::map<std::string, Bytes> expected = tree_of(converted / "LIB");
  for (const char* tail : {"", ".RAG", ".RAX"}) {  // the one name ProDOS cannot take as it is
    auto node = expected.extract("1ST.PLACE" + std::string(tail));
    ASSERT_FALSE(node.empty()) << tail;
    node.key() = "X1ST.PLACE" + std::string(tail);
    expected.insert(std::move(node));
  }
  // Where pelnor's later graphic took the name, the first keeps it here.
  const std::vector<Bytes> graphics = random_library(7, 77);
  const auto graphic_files = [&expected](const Bytes& record, const std::string& copy, const std::string& stem) {
    if (!copy.empty()) expected[copy] = concat({record, Bytes(4, 0xFF)});
    expected[stem + ".RAG"] = model_bitmap(record);
    expected[stem + ".RAX"] = model_compressed(record);
  };
  graphic_files(graphics[0], "CAT", "CAT");
  graphic_files(graphics[1], "CAT.2", "CAT.2");
  graphic_files(graphics[2], "", "ABCDEFGHIJK");
  graphic_files(graphics[3], "", "ABCDEFGHI.2");
  graphic_files(graphics[6], "LIB.7", "LIB.7");
  EXPECT_EQ(tree_of(direct / "out" / "LIB"), expected);
}

// What the image lacks is said on standard error, and the run still
// succeeds: graphics past the last set, with what to do. The awkward names
// lose nothing.
TEST(DiskLibrarySource, WhatTheImageLacksIsSaid) {
  TempDir dir;
  write_awkward_library(dir / "LIB");
  const ProgramRun awkward = run_disk(dir.path(), {"-o", "LIB.po", "LIB"});
  ASSERT_EQ(awkward.status, 0) << awkward.err;
  EXPECT_EQ(awkward.err, "");

  struct Case {
    std::size_t graphics;
    std::vector<std::string> names;
    std::string said;  // on standard error, every line
  };
  const std::vector<Case> cases = {
      {291, {}, ""},
      {292, {}, "pelnor-disk: BIG: graphic 292 is past the last set (SET.9) and not on the image; pelnor-make --split "
                "-o PART BIG.DAT makes libraries of 291 graphics each\n"},
      {300, {"PIC NUMBER 1", "PIC NUMBER 2", "cat & dog", "PIC NUMBER 3"},
       "pelnor-disk: BIG: graphics 292-300 are past the last set (SET.9) and not on the image; pelnor-make --split "
       "-o PART BIG.DAT makes libraries of 291 graphics each\n"},
  };
  for (const Case& c : cases) {
    TempDir big;
    write_library(big / "BIG", random_library(c.graphics, 9), c.names);
    const ProgramRun run = run_disk(big.path(), {"--size", "32m", "-o", "BIG.po", "BIG"});
    EXPECT_EQ(run.status, 0) << c.graphics << ": " << run.err;
    EXPECT_EQ(run.err, c.said) << c.graphics;
  }
}

// A graphic named with 11 digits gives bitmaps whose names are 16 characters
// once the X is in front: the stem is cut and .RAG / .RAX kept. A second
// graphic whose bitmaps are already those legal names gets them numbered.
TEST(DiskLibrarySource, LongGraphicNamesKeepTheirBitmapsExtensions) {
  TempDir converted, direct;
  const std::vector<Bytes> graphics = random_library(3, 5);
  const std::vector<std::string> names{"12345678901", "X1234567890", "DOG"};
  write_library(converted / "LIB", graphics, names);
  write_library(direct / "LIB", graphics, names);
  ASSERT_EQ(run_pelnor(converted.path(), {"LIB"}).status, 0);

  const ProgramRun write = run_disk(direct.path(), {"-o", "LIB.po", "LIB.DAT"});
  ASSERT_EQ(write.status, 0) << write.err;
  const std::map<std::string, std::string> renamed{
      {"12345678901", "X12345678901"},
      {"12345678901.RAG", "X1234567890.RAG"},
      {"12345678901.RAX", "X1234567890.RAX"},
      {"X1234567890.RAG", "X12345678.2.RAG"},  // taken by the first graphic's
      {"X1234567890.RAX", "X12345678.2.RAX"},
  };
  std::string said;
  for (const char* from : {"12345678901", "12345678901.RAG", "12345678901.RAX", "X1234567890.RAG", "X1234567890.RAX"}) {
    said += "LIB/" + std::string(from) + " -> LIB/" + renamed.at(from) + "\n";
  }
  EXPECT_EQ(write.out.substr(0, said.size()), said) << "every rename, in the converter's order";

  const ProgramRun list = run_disk(direct.path(), {"--list", "LIB.po"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> listed;  // the first word of each line under the heading
  for (std::size_t at = list.out.find("\n/LIB/LIB "); at != std::string::npos; at = list.out.find('\n', at + 1)) {
    const std::string line = list.out.substr(at + 1, list.out.find('\n', at + 1) - at - 1);
    if (!line.empty()) listed.push_back(line.substr(0, line.find(' ')));
  }
  const std::vector<std::string> expected{
      "/LIB/LIB",           "/LIB/LIB/SET.A",          "/LIB/LIB/X12345678901", "/LIB/LIB/X1234567890.RAG",
      "/LIB/LIB/X1234567890.RAX", "/LIB/LIB/X1234567890", "/LIB/LIB/X12345678.2.RAG", "/LIB/LIB/X12345678.2.RAX",
      "/LIB/LIB/DOG",       "/LIB/LIB/DOG.RAG",        "/LIB/LIB/DOG.RAX"};
  EXPECT_EQ(listed, expected) << list.out;
  for (const char* bitmap : {"/LIB/LIB/X1234567890.RAG ", "/LIB/LIB/X1234567890.RAX ", "/LIB/LIB/X12345678.2.RAX "}) {
    const std::size_t at = list.out.find(bitmap);
    ASSERT_NE(at, std::string::npos) << bitmap;
    EXPECT_NE(list.out.substr(at, list.out.find('\n', at) - at).find(" BIN $0000 "), std::string::npos)
        << bitmap << " is typed as a bitmap";
  }

  // Each name holds what the converter wrote under the name it came from.
  ASSERT_EQ(run_disk(direct.path(), {"--extract", "LIB.po", "out"}).status, 0);
  std::map<std::string, Bytes> expected_files;
  for (auto& [name, bytes] : tree_of(converted / "LIB")) {
    expected_files[renamed.count(name) != 0 ? renamed.at(name) : name] = bytes;
  }
  EXPECT_EQ(tree_of(direct / "out" / "LIB"), expected_files);
}

TEST(DiskLibrarySource, FilesKeepTheConvertersOrder) {
  TempDir dir;
  write_library(dir / "ART", random_library(10, 3), {"CAT", "DOG"});
  ASSERT_EQ(run_disk(dir.path(), {"ART"}).status, 0);
  const ReadBack back = read_back(dir / "ART.po");
  std::vector<std::string> paths;
  for (const auto& entry : back.catalog.entries) paths.push_back(entry.path);
  // Each set's sheet, then each graphic's files with it; SET.B at graphic
  // 10. Graphics 3 to 10 have no name: they are named for the library.
  std::vector<std::string> expected{"/ART", "/ART/SET.A"};
  for (int graphic = 1; graphic <= 10; ++graphic) {
    if (graphic == 10) expected.push_back("/ART/SET.B");
    const std::string name = graphic == 1 ? "CAT" : graphic == 2 ? "DOG" : "ART." + std::to_string(graphic);
    for (const char* tail : {"", ".RAG", ".RAX"}) expected.push_back("/ART/" + name + tail);
  }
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
