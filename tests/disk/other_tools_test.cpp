// What other ProDOS tools leave on a volume this program wrote: entries
// deleted with their other bytes still there, creation dates that are not
// the modification dates, and a bitmap wrong about the volume's very last
// block. Each as a user meets it: the real program on the patched image.
#include <gtest/gtest.h>

#include "io/bytes.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

constexpr std::size_t kEntry = 0x27;
constexpr std::size_t entry_at(std::size_t block, std::size_t i) { return block * kBlock + 4 + i * kEntry; }

// V.po, 140K, from the folders F (A: 5 bytes, B: 1000, C: 5) and G (D: 5 bytes),
// laid out in order: 7 F, 8 A, 9 B's index, 10-11 its data, 12 C, 13 G, 14 D.
// F's entry is entry 1 of block 2, G's entry 2; A, B and C are entries 1-3 of block 7.
struct TwoFolders {
  TempDir dir;
  Bytes image;
  TwoFolders() {
    std::filesystem::create_directory(dir / "F");
    std::filesystem::create_directory(dir / "G");
    write_file(dir / "F" / "A", Bytes(5, 'a'));
    write_file(dir / "F" / "B", Bytes(1000, 'b'));
    write_file(dir / "F" / "C", Bytes(5, 'c'));
    write_file(dir / "G" / "D", Bytes(5, 'd'));
    EXPECT_EQ(run_disk(dir.path(), {"-o", "V.po", "F", "G"}).status, 0);
    image = read_file(dir / "V.po");
    EXPECT_EQ(image[entry_at(2, 2)], 0xD1);  // G
    EXPECT_EQ(image[entry_at(7, 2)], 0x21);  // B, a sapling
  }
  void mark_free(std::size_t block) { image[6 * kBlock + block / 8] |= static_cast<std::uint8_t>(0x80 >> (block % 8)); }
  void mark_used(std::size_t block) {
    image[6 * kBlock + block / 8] &= static_cast<std::uint8_t>(~(0x80 >> (block % 8)));
  }
  ProgramRun run(const std::vector<std::string>& args) {
    write_file(dir / "V.po", image);
    return run_disk(dir.path(), args);
  }
};

// A deleted entry has storage type 0; a tool may leave every other byte of
// it as it was (the name length too), and its blocks are free in the bitmap.
// The entry naming a deleted folder still points at a header that names it.
TEST(DiskForeignImage, DeletedEntriesWhoseBytesAreLeftAreNotRead) {
  const struct {
    const char* what;
    std::uint8_t first_byte;  // of each deleted entry, in place of its storage type and length
    bool name_reused;         // C renamed B, the deleted entry's name
  } cases[] = {
      {"name length left", 0x01, false},
      {"first byte cleared, the rest left", 0x00, false},
      {"the name taken again", 0x01, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFolders v;
    v.image[entry_at(7, 2)] = c.first_byte;  // B
    v.image[entry_at(2, 2)] = c.first_byte;  // G
    for (const std::size_t block : {9, 10, 11, 13, 14}) v.mark_free(block);
    disk::put16(&v.image[entry_at(7, 0) + 0x21], 2);  // F's file count
    disk::put16(&v.image[entry_at(2, 0) + 0x21], 1);  // the volume directory's
    if (c.name_reused) v.image[entry_at(7, 3) + 1] = 'B';
    const std::string kept = c.name_reused ? "B" : "C";

    const ProgramRun check = v.run({"--check", "V.po"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "V.po: /F: 280 blocks, 270 free, 2 files: no problems found\n");
    const ProgramRun list = v.run({"--list", "V.po"});
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> gone{"\n/F/G ", "\n/F/G/D "};
    if (!c.name_reused) gone.push_back("\n/F/F/B ");
    for (const std::string& path : gone) EXPECT_EQ(list.out.find(path), std::string::npos) << path << list.out;
    EXPECT_NE(list.out.find("\n/F/F/" + kept + std::string(26, ' ') + " BIN $0000      1        5  "), std::string::npos)
        << list.out;
    const ProgramRun extract = v.run({"--extract", "V.po", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(tree_of(v.dir / "out"), (std::map<std::string, Bytes>{{"F/A", Bytes(5, 'a')}, {"F/" + kept, Bytes(5, 'c')}}));
  }
}

// 1987-06-15 09:30: date (87 << 9) | (6 << 5) | 15 = $AECF, time (9 << 8) | 30 = $091E.
// 2026-01-31 14:05: $343F, $0E05.
TEST(DiskForeignImage, CreationAndModificationDatesAreEachShownAsTheyAre) {
  const struct {
    const char* path;
    std::size_t entry;  // its place in the image
    std::uint16_t created[2];
    std::uint16_t modified[2];
    const char* shown;  // the line's end: created, then modified
  } cases[] = {
      {"/F/F/A", entry_at(7, 1), {0xAECF, 0x091E}, {0x343F, 0x0E05}, "  1987-06-15 09:30  2026-01-31 14:05\n"},
      {"/F/G", entry_at(2, 2), {0x343F, 0x0E05}, {0xAECF, 0x091E}, "  2026-01-31 14:05  1987-06-15 09:30\n"},
      {"/F/F/C", entry_at(7, 3), {0, 0}, {0x343F, 0x0E05}, "  <no date>         2026-01-31 14:05\n"},
  };
  TwoFolders v;
  for (const auto& c : cases) {
    for (std::size_t w = 0; w < 2; ++w) {
      disk::put16(&v.image[c.entry + 0x18 + 2 * w], c.created[w]);
      disk::put16(&v.image[c.entry + 0x21 + 2 * w], c.modified[w]);
    }
  }
  const ProgramRun check = v.run({"--check", "V.po"});
  EXPECT_EQ(check.status, 0) << check.err;
  const ProgramRun list = v.run({"--list", "V.po"});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t at = list.out.find("\n" + std::string(c.path) + " ");
    ASSERT_NE(at, std::string::npos) << list.out;
    const std::string line = list.out.substr(at + 1, list.out.find('\n', at + 1) - at);
    const std::string end = c.shown;
    ASSERT_GE(line.size(), end.size()) << line;
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
  }
}

// The bitmap's last bit is block total - 1; a check that stops a block
// short, or reads past, says nothing or says it of the wrong block.
TEST(DiskForeignImage, TheBitmapIsCheckedUpToTheVolumesLastBlock) {
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::size_t size;     // of F/BIG
    std::size_t block;    // whose bit is turned
    bool free;            // marked free, else used
    std::string message;
  } cases[] = {
      {"a full 140K volume's last block marked free", {"--size", "140k"}, 269 * kBlock, 279, true,
       "block 279 is used but marked free"},
      {"an unused last block of 140K marked used", {"--size", "140k"}, 10, 279, false,
       "block 279 is marked used but not in use"},
      {"an unused last block of 800K marked used", {"--size", "800k"}, 10, 1599, false,
       "block 1599 is marked used but not in use"},
      {"an unused last block of 32M marked used, in the last bitmap block", {"--size", "32m"}, 10, 65534, false,
       "block 65534 is marked used but not in use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir / "F");
    write_file(dir / "F" / "BIG", Bytes(c.size, 0x5A));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "V.po", "F"});
    ASSERT_EQ(run_disk(dir.path(), args).status, 0);
    Bytes image = read_file(dir / "V.po");
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (c.block % 8));
    std::uint8_t& byte = image[6 * kBlock + c.block / 8];
    ASSERT_EQ((byte & bit) != 0, !c.free) << "the bit as written";
    byte = static_cast<std::uint8_t>(byte ^ bit);
    write_file(dir / "V.po", image);
    const ProgramRun check = run_disk(dir.path(), {"--check", "V.po"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "pelnor-disk: V.po: " + c.message + "\n");
  }
}

}  // namespace
}  // namespace pelnor::testing
