// Writing at the edges a user reaches: files at each storage type's limit
// (an empty one among them), a subdirectory or the volume directory taking
// its next block, two SOURCEs of one name, a volume filled to its last
// block. Each is the real program in a scratch folder, read back by --check,
// --list and --extract.
#include <gtest/gtest.h>

#include <cstdio>

#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

// Bytes that tell every file and every block from every other.
Bytes patterned(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i / kBlock) * 13 + i % 251 + seed);
  return bytes;
}

// The start of a --list line: the path padded to 32, type, aux, blocks and EOF.
std::string list_start(const std::string& path, unsigned blocks, std::size_t eof) {
  char fields[64];
  std::snprintf(fields, sizeof fields, " BIN $0000 %6u %8zu  ", blocks, eof);
  std::string line = path;
  line.resize(std::max<std::size_t>(line.size(), 32), ' ');
  return "\n" + line + fields;
}

TEST(DiskBoundary, FilesAtEachStorageTypesEdgeKeepTheirBytesAndBlocks) {
  const struct {
    const char* name;
    std::size_t size;
    disk::Storage storage;
    unsigned blocks;  // as blocks_used counts them: index blocks and data
  } files[] = {
      {"A", 512, disk::Storage::seedling, 1},
      {"B", 0, disk::Storage::seedling, 1},  // an empty file still has its block
      {"C", 513, disk::Storage::sapling, 3},
      {"D", 1, disk::Storage::seedling, 1},
      {"E", 131072, disk::Storage::sapling, 257},  // a full index
      {"F", 131073, disk::Storage::tree, 260},     // 257 data, 2 index blocks, the master index
      {"G", 262144, disk::Storage::tree, 515},     // 512 data, 2 full index blocks, the master
      {"H", 262145, disk::Storage::tree, 517},     // 513 data, a third index block, the master
      {"I", 0, disk::Storage::seedling, 1},        // empty, and last
  };
  TempDir dir;
  std::filesystem::create_directory(dir / "S");
  for (std::size_t i = 0; i < std::size(files); ++i) {
    write_file(dir / "S" / files[i].name, patterned(files[i].size, static_cast<unsigned>(i)));
  }
  const ProgramRun write = run_disk(dir.path(), {"S"});
  ASSERT_EQ(write.status, 0) << write.err;
  // 7 system blocks, S's one block, then 1556 of the files: 1564 of 800K.
  EXPECT_NE(write.out.find("S.po: volume /S, 800K (1600 blocks), 1564 used, 36 free\n"), std::string::npos)
      << write.out;

  const ProgramRun check = run_disk(dir.path(), {"--check", "S.po"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "S.po: /S: 1600 blocks, 36 free, 9 files: no problems found\n");
  const ProgramRun list = run_disk(dir.path(), {"--list", "S.po"});
  EXPECT_EQ(list.status, 0) << list.err;
  const ReadBack back = read_back(dir / "S.po");
  std::uint32_t next_key = 8;  // the writer hands out blocks in order, after S's at 7
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_NE(list.out.find(list_start("/S/S/" + std::string(file.name), file.blocks, file.size)), std::string::npos)
        << list.out;
    const disk::CatalogEntry* entry = back.find("/S/" + std::string(file.name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->storage, file.storage);
    EXPECT_EQ(entry->key, next_key);
    next_key += file.blocks;
  }
  const ProgramRun extract = run_disk(dir.path(), {"--extract", "S.po", "out"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(tree_of(dir / "out" / "S"), tree_of(dir / "S"));
}

// A directory block holds 13 entries, the header counting as one in the key
// block: the 13th file takes a second block, the 26th a third.
TEST(DiskBoundary, ASubdirectoryTakesABlockMoreAtItsThirteenthFile) {
  const struct {
    std::size_t files;
    unsigned blocks;
  } cases[] = {{12, 1}, {13, 2}, {25, 2}, {26, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    TempDir dir;
    std::filesystem::create_directory(dir / "S");
    for (std::size_t i = 0; i < c.files; ++i) {
      write_file(dir / "S" / ("F" + std::to_string(100 + i)), patterned(i * 40, static_cast<unsigned>(i)));
    }
    ASSERT_EQ(run_disk(dir.path(), {"S"}).status, 0);
    const ProgramRun check = run_disk(dir.path(), {"--check", "S.po"});
    EXPECT_EQ(check.status, 0) << check.err;
    const ProgramRun list = run_disk(dir.path(), {"--list", "S.po"});
    char line[80];
    std::snprintf(line, sizeof line, "\n/S/S%28s DIR $0000 %6u %8u  ", "", c.blocks, c.blocks * 512);
    EXPECT_NE(list.out.find(line), std::string::npos) << list.out;
    const ProgramRun extract = run_disk(dir.path(), {"--extract", "S.po", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(tree_of(dir / "out" / "S"), tree_of(dir / "S"));
  }
}

// The volume directory's header and its first 12 entries fill block 2: the
// 13th SOURCE is the first entry of block 3, the 26th of block 4, and the
// 51st, the last there is room for, the last of block 5.
TEST(DiskBoundary, SourcesFillTheVolumeDirectoryBlockByBlock) {
  for (const std::size_t count : {12, 13, 26, 51, 52}) {
    SCOPED_TRACE(count);
    TempDir dir;
    std::vector<std::string> args{"-o", "V.po"};
    std::map<std::string, Bytes> expected;
    for (std::size_t k = 1; k <= count; ++k) {
      const std::string name = "S" + std::to_string(k);
      std::filesystem::create_directory(dir / name);
      write_file(dir / name / "F", patterned(k * 3, static_cast<unsigned>(k)));
      expected[name + "/F"] = patterned(k * 3, static_cast<unsigned>(k));
      args.push_back(name);
    }
    const ProgramRun write = run_disk(dir.path(), args);
    if (count > 51) {
      EXPECT_EQ(write.status, 1);
      EXPECT_EQ(write.err, "pelnor-disk: V.po: a volume directory holds 51 SOURCEs, not 52: give each image at most 51, one run each\n");
      EXPECT_EQ(entries_of(dir.path()).size(), count) << "no image";
      continue;
    }
    ASSERT_EQ(write.status, 0) << write.err;
    const ProgramRun check = run_disk(dir.path(), {"--check", "V.po"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(std::to_string(count) + " files: no problems found\n"), std::string::npos) << check.out;
    const ProgramRun extract = run_disk(dir.path(), {"--extract", "V.po", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(tree_of(dir / "out"), expected);
    // The last SOURCE's entry, where the volume directory's chain puts it.
    const Bytes image = read_file(dir / "V.po");
    const std::string last = "S" + std::to_string(count);
    const std::size_t at = (2 + count / 13) * kBlock + 4 + (count % 13) * 0x27;
    EXPECT_EQ(image[at], 0xD0 | last.size());
    EXPECT_EQ(std::string(image.begin() + static_cast<std::ptrdiff_t>(at + 1),
                          image.begin() + static_cast<std::ptrdiff_t>(at + 1 + last.size())),
              last);
  }
}

TEST(DiskBoundary, TwoSourcesOfOneNameGetASubdirectoryEach) {
  TempDir dir;
  for (const char* folder : {"a/ART", "b/ART", "c/art"}) std::filesystem::create_directories(dir / folder);
  write_file(dir / "a" / "ART" / "X", Bytes{1});
  write_file(dir / "b" / "ART" / "X", Bytes{2, 2});
  write_file(dir / "b" / "ART" / "Y", Bytes{3});
  write_file(dir / "c" / "art" / "Z", Bytes{4});
  const ProgramRun write = run_disk(dir.path(), {"-o", "V.po", "a/ART", "b/ART", "c/art"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_NE(write.out.find("ART -> ART.2\n"), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("art -> ART.3\n"), std::string::npos) << write.out;
  const ProgramRun check = run_disk(dir.path(), {"--check", "V.po"});
  EXPECT_EQ(check.status, 0) << check.err;
  const ProgramRun extract = run_disk(dir.path(), {"--extract", "V.po", "out"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  const std::map<std::string, Bytes> expected{
      {"ART/X", Bytes{1}}, {"ART.2/X", Bytes{2, 2}}, {"ART.2/Y", Bytes{3}}, {"ART.3/Z", Bytes{4}}};
  EXPECT_EQ(tree_of(dir / "out"), expected);
}

// A file of 269 x 512 bytes is a tree of 269 data blocks, 2 index blocks and
// the master index: with the 7 system blocks and its folder's block, 280,
// all of a 140K volume. A byte more needs a data block more: 281.
TEST(DiskBoundary, AVolumeFilledToItsLastBlock) {
  constexpr std::size_t kFull = 269 * kBlock;
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::size_t size;
    const char* image;  // nullptr: refused
    std::string said;   // on stdout, or all of stderr when refused
    std::uint32_t blocks;
  } cases[] = {
      {"auto", {}, kFull, "F.po", "F.po: volume /F, 140K (280 blocks), 280 used, 0 free\n", 280},
      {"140k", {"--size", "140k"}, kFull, "F.po", "F.po: volume /F, 140K (280 blocks), 280 used, 0 free\n", 280},
      {"split", {"--split", "--size", "140k"}, kFull, "F.1.po",
       "F.1.po: volume /F.1, 140K (280 blocks), 280 used, 0 free\n", 280},
      {"auto, a byte more", {}, kFull + 1, "F.po", "F.po: volume /F, 800K (1600 blocks), 281 used, 1319 free\n",
       1600},
      {"140k, a byte more", {"--size", "140k"}, kFull + 1, nullptr,
       "pelnor-disk: F.po: needs 281 blocks; a 140K disk has 280: use --size 800k, or --split for 140K disks\n", 0},
      {"split, a byte more", {"--split", "--size", "140k"}, kFull + 1, nullptr,
       "pelnor-disk: F.po: F/BIG needs 273 blocks, an empty volume has room for 272: a larger --size (800k) holds it\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir / "F");
    const Bytes big = patterned(c.size, 5);
    write_file(dir / "F" / "BIG", big);
    std::vector<std::string> args = c.options;
    args.push_back("F");
    const ProgramRun write = run_disk(dir.path(), args);
    if (c.image == nullptr) {
      EXPECT_EQ(write.status, 1);
      EXPECT_EQ(write.err, c.said);
      EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"F"});
      continue;
    }
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_NE(write.out.find(c.said), std::string::npos) << write.out;
    EXPECT_EQ(std::filesystem::file_size(dir / c.image), c.blocks * kBlock);
    const ProgramRun check = run_disk(dir.path(), {"--check", c.image});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(std::to_string(c.blocks) + " blocks, " + std::to_string(c.blocks - (c.size == kFull ? 280 : 281)) +
                             " free, 1 file: no problems found\n"),
              std::string::npos)
        << check.out;
    const ProgramRun extract = run_disk(dir.path(), {"--extract", c.image, "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(tree_of(dir / "out"), (std::map<std::string, Bytes>{{"F/BIG", big}}));
  }
}

}  // namespace
}  // namespace pelnor::testing
