// What reading an image costs in memory, counted through operator new
// (this binary replaces it, so it is a binary of its own): entries that
// claim 16 MiB each cost no more than their entry, a file is read without
// holding its holes, and what the walk keeps of the damage stops at the
// image's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fs/prodos/catalog.hpp"
#include "reader_images.hpp"
#include "support/peak_allocations.hpp"

namespace pelnor::testing {
namespace {

constexpr std::uint32_t kTreeEof = disk::kMaxEof;  // 16 MiB - 1: a list of its blocks would be 64 KiB
// Far below that list, and a block's worth of image: more than an entry,
// its path and its message take.
constexpr std::size_t kPerRefusedEntry = disk::kBlockSize;

std::vector<disk::Bytes> one_byte_files(std::size_t count) { return std::vector<disk::Bytes>(count, disk::Bytes{0x42}); }

std::size_t damage_count(const disk::Catalog& catalog) {
  return static_cast<std::size_t>(std::count_if(catalog.problems.begin(), catalog.problems.end(),
                                                [](const disk::Problem& p) { return p.damage; }));
}

TEST(DiskReaderMemory, RefusedTreesCostOnlyTheirEntries) {
  constexpr std::size_t kFiles = 2000;
  WrittenVolume volume = written_volume(one_byte_files(kFiles), 4096);
  // Every file a tree whose master index is the directory's own key block, already used.
  for (std::size_t i = 1; i <= kFiles; ++i) make_tree(volume, i, kTreeEof, volume.dir_key);
  const PeakAllocations peak;
  const disk::Catalog catalog = disk::read_catalog(volume.blocks.data(), volume.blocks.size() / disk::kBlockSize);
  const std::size_t used = peak.bytes();
  ASSERT_EQ(catalog.entries.size(), kFiles + 1);  // FILES and every refused tree, still listed
  for (std::size_t i = 1; i <= kFiles; ++i) EXPECT_FALSE(catalog.entries[i].readable) << catalog.entries[i].path;
  EXPECT_EQ(damage_count(catalog), kFiles);
  EXPECT_EQ(catalog.problems.front().text,
            WrittenVolume::path(1) + ": master index block " + std::to_string(volume.dir_key) +
                " is already used by /FILES");
  EXPECT_LT(used, kFiles * kPerRefusedEntry);
}

TEST(DiskReaderMemory, TreesOfHolesAreReadWithoutHoldingThem) {
  constexpr std::size_t kFiles = 500;
  WrittenVolume volume = written_volume(one_byte_files(kFiles), 1600);
  for (std::size_t i = 1; i <= kFiles; ++i) {
    // The file's one block becomes a master index of zeros: 16 MiB of holes.
    const std::uint16_t key = disk::get16(volume.entry(i) + disk::entry::kKeyPointer);
    std::fill_n(volume.block(key), disk::kBlockSize, 0);
    make_tree(volume, i, kTreeEof, key);
  }
  const std::uint8_t* blocks = volume.blocks.data();
  const PeakAllocations walk_peak;
  const disk::Catalog catalog = disk::read_catalog(blocks, volume.blocks.size() / disk::kBlockSize);
  EXPECT_LT(walk_peak.bytes(), kFiles * kPerRefusedEntry);
  EXPECT_FALSE(catalog.damaged());
  const PeakAllocations read_peak;
  std::size_t bytes = 0;
  bool zeros = true;
  for (const disk::CatalogEntry& entry : catalog.entries) {
    const bool first = bytes == 0;  // the first file's bytes are looked at too; the others only counted
    EXPECT_TRUE(disk::file_pieces(entry, blocks, [&](const std::uint8_t* data, std::size_t length) {
      if (first) zeros = zeros && std::all_of(data, data + length, [](std::uint8_t b) { return b == 0; });
      bytes += length;
      return true;
    }) || entry.is_directory());
  }
  EXPECT_EQ(bytes, kFiles * std::size_t{kTreeEof});
  EXPECT_TRUE(zeros);
  EXPECT_LT(read_peak.bytes(), disk::kBlockSize);  // nothing of the files is held
}

// A seedling and a sapling whose EOF was set to 16 MiB past their one data
// block: the rest reads as zeros, and none of it is held.
TEST(DiskReaderMemory, AnEofPastTheAllocationIsReadWithoutHoldingIt) {
  WrittenVolume volume = written_volume({disk::Bytes(100, 0x11), disk::Bytes(600, 0x22)}, 280);
  for (std::size_t i = 1; i <= 2; ++i) disk::put24(volume.entry(i) + disk::entry::kEof, kTreeEof);
  const std::uint8_t* blocks = volume.blocks.data();
  const disk::Catalog catalog = disk::read_catalog(blocks, volume.blocks.size() / disk::kBlockSize);
  ASSERT_TRUE(catalog.clean()) << catalog.problems.front().text;
  ASSERT_EQ(catalog.entries.size(), 3u);
  const PeakAllocations read_peak;
  for (std::size_t i = 1; i <= 2; ++i) {
    std::size_t bytes = 0;
    std::size_t nonzero = 0;
    EXPECT_TRUE(disk::file_pieces(catalog.entries[i], blocks, [&](const std::uint8_t* data, std::size_t length) {
      nonzero += static_cast<std::size_t>(std::count_if(data, data + length, [](std::uint8_t b) { return b != 0; }));
      bytes += length;
      return true;
    }));
    EXPECT_EQ(bytes, kTreeEof);
    EXPECT_EQ(nonzero, i == 1 ? 100u : 600u);
  }
  EXPECT_LT(read_peak.bytes(), disk::kBlockSize);
}

// A volume whose image stops after FILES' chain: every file's block lies
// past the image, so each file is refused, and refusals outgrow the report.
TEST(DiskReaderMemory, TheReportStopsAtTheImagesSize) {
  constexpr std::size_t kFiles = 12000;  // ~250 bytes kept for each: more than 1 MiB
  WrittenVolume volume = written_volume(one_byte_files(kFiles), 14000);
  volume.blocks.resize((std::size_t{volume.dir_key} + volume.dir_blocks) * disk::kBlockSize);
  const std::size_t image_blocks = volume.blocks.size() / disk::kBlockSize;
  const std::size_t budget = std::max(volume.blocks.size(), std::size_t{1} << 20);
  const PeakAllocations peak;
  const disk::Catalog catalog = disk::read_catalog(volume.blocks.data(), image_blocks);
  const std::size_t used = peak.bytes();

  ASSERT_GE(catalog.problems.size(), 2u);
  EXPECT_EQ(catalog.problems[0].text, "the volume says it has 14000 blocks, the image holds " +
                                          std::to_string(image_blocks));
  const std::uint16_t first_key = volume.dir_key + volume.dir_blocks;  // F1's block, the first past the image
  EXPECT_EQ(catalog.problems[1].text, WrittenVolume::path(1) + ": key block " + std::to_string(first_key) +
                                          " lies past the end of the volume (" + std::to_string(image_blocks) +
                                          " blocks)");
  // What was kept, and the closing line counting the rest: every file's
  // refusal and entry is one or the other.
  const std::size_t listed = damage_count(catalog) - 1;  // without the closing line
  const std::size_t kept = catalog.entries.size() - 1;   // without FILES
  ASSERT_LT(kept, kFiles);
  const std::size_t all_damage = kFiles + 1;             // the files and the volume's size
  const disk::Problem& closing = catalog.problems.back();
  EXPECT_TRUE(closing.damage);
  EXPECT_EQ(closing.text, "the report is cut at " + std::to_string(budget) + " bytes: " +
                              std::to_string(all_damage - listed) + " more damage problems are not listed, " +
                              std::to_string(kFiles - kept) + " more damaged entries left out");
  std::size_t text = 0;
  for (const disk::Problem& p : catalog.problems) text += p.text.size();
  EXPECT_LE(text, budget);
  EXPECT_LT(used, 3 * budget);  // the kept part, the names of one directory and the walk's tables
}

}  // namespace
}  // namespace pelnor::testing
