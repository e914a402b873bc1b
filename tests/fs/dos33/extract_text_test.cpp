// DOS 3.3 text files of more than one sector, extracted by pelnor-disk as
// DOS reads them back: every sector up to the first $00, wherever in the
// file it falls, across a hole and across a second T/S list.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../disk/disk_support.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

// Text as DOS writes it: bit 7 set on every character, a line ended by $8D
// every 40 characters; no $00 anywhere.
Bytes dos_text(std::size_t length, unsigned seed) {
  Bytes text(length);
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = i % 40 == 39 ? 0x8D : static_cast<std::uint8_t>(0xA0 + (i * 7 + seed) % 95);
  }
  return text;
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DiskDos33ExtractText, TextLongerThanASectorExtractsWhole) {
  HandDisk disk;
  std::map<std::string, Bytes> expected;

  // Three sectors, the $00 in the third, and bytes past it that are not the file's.
  const Bytes letter = dos_text(600, 1);
  disk.put_file(0, "LETTER", 0x00, {18, 15}, {{18, 14}, {18, 13}, {18, 12}}, joined(joined(letter, {0x00}), dos_text(167, 2)));
  expected["LETTER"] = letter;

  // A first sector all text, the $00 opening the second.
  const Bytes exact = dos_text(256, 3);
  disk.put_file(1, "EXACT", 0x00, {19, 15}, {{19, 14}, {19, 13}}, joined(joined(exact, {0x00}), dos_text(255, 4)));
  expected["EXACT"] = exact;

  // Two sectors of text and no $00 at all: the file ends with its last sector.
  const Bytes full = dos_text(512, 5);
  disk.put_file(2, "FULL", 0x80, {20, 15}, {{20, 14}, {20, 13}}, full);  // locked, read all the same
  expected["FULL"] = full;

  // A hole after the first sector reads as zeros, so the text ends there.
  const Bytes before_hole = dos_text(256, 6);
  disk.put_list({21, 15}, {{21, 14}, {0, 0}, {21, 13}});
  disk.put_data({21, 14}, before_hole);
  disk.put_data({21, 13}, dos_text(256, 7));
  disk.put_entry(3, "HOLEY", 0x00, {21, 15}, 3);
  expected["HOLEY"] = before_hole;

  // 123 sectors of text: 122 named by the first T/S list, the last by a second.
  const Bytes book = dos_text(122 * 256 + 100, 8);
  std::vector<TrackSector> pairs;
  for (std::uint8_t track = 23; pairs.size() < 123; ++track) {
    for (int sector = 15; sector >= 0 && pairs.size() < 123; --sector) pairs.push_back({track, static_cast<std::uint8_t>(sector)});
  }
  disk.put_list({22, 15}, std::vector<TrackSector>(pairs.begin(), pairs.begin() + 122), {22, 14});
  disk.put_list({22, 14}, {pairs.back()}, {}, 122);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::size_t from = k * 256;
    disk.put_data(pairs[k], Bytes(book.begin() + static_cast<std::ptrdiff_t>(from),
                                  book.begin() + static_cast<std::ptrdiff_t>(std::min(book.size(), from + 256))));
  }
  disk.put_entry(4, "BOOK", 0x00, {22, 15}, 125);
  expected["BOOK"] = book;

  TempDir dir;
  write_file(dir / "TEXT.dsk", disk.image);
  const ProgramRun check = run_disk(dir.path(), {"--check", "TEXT.dsk"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const ProgramRun run = run_disk(dir.path(), {"-v", "--extract", "TEXT.dsk", "OUT"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tree_of(dir / "OUT"), expected);
  const std::string out = std::filesystem::path("OUT/").make_preferred().string();
  for (const auto& [name, bytes] : expected) {
    EXPECT_NE(run.out.find(out + name + ": " + std::to_string(bytes.size()) + " bytes"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace pelnor::testing::dos33
