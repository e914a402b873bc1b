// Reading a file's bytes back by following its key and index blocks:
// holes anywhere read as zeros, pieces give the same bytes as the whole,
// and nothing is read of a refused entry or past the volume.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fs/prodos/catalog.hpp"
#include "reader_images.hpp"

namespace pelnor::testing {
namespace {

constexpr std::size_t kBlock = disk::kBlockSize;
constexpr std::size_t kPerIndex = disk::kPointersPerIndex;

// Bytes that tell every block from every other: byte j of block b is b * 7 + j.
disk::Bytes patterned(std::size_t size) {
  disk::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i / kBlock) * 7 + i % kBlock);
  return bytes;
}

std::uint16_t key_of(WrittenVolume& volume, std::size_t i) {
  return disk::get16(volume.entry(i) + disk::entry::kKeyPointer);
}

const disk::CatalogEntry& entry_at(const disk::Catalog& catalog, const std::string& path) {
  for (const disk::CatalogEntry& entry : catalog.entries) {
    if (entry.path == path) return entry;
  }
  ADD_FAILURE() << path << " is not in the catalog";
  return catalog.entries.front();
}

disk::Catalog read(const WrittenVolume& volume) {
  return disk::read_catalog(volume.blocks.data(), volume.blocks.size() / kBlock);
}

// The file's pieces joined, and how many there were.
disk::Bytes joined_pieces(const disk::CatalogEntry& entry, const std::uint8_t* blocks, std::size_t& pieces) {
  disk::Bytes joined;
  pieces = 0;
  const bool whole = disk::file_pieces(entry, blocks, [&](const std::uint8_t* data, std::size_t length) {
    joined.insert(joined.end(), data, data + length);
    ++pieces;
    return true;
  });
  EXPECT_TRUE(whole) << entry.path;
  return joined;
}

// A hole: one pointer of one index block set to 0, the stretch of the file
// it covered then reading as zeros.
struct HoleCase {
  const char* what;
  std::size_t size;
  // Sets the hole in the written volume (the file is F1) and gives the
  // first byte and the length of the file it clears.
  std::function<std::pair<std::size_t, std::size_t>(WrittenVolume&, std::uint16_t key)> punch;
};

TEST(DiskReader, HolesReadAsZerosWhereverTheyAre) {
  // A tree's master index is followed by its first index block; each index
  // block comes just before the data it points at.
  const auto index_block = [](std::uint16_t key, std::size_t group) {
    return static_cast<std::uint16_t>(key + 1 + group * (kPerIndex + 1));
  };
  const HoleCase cases[] = {
      {"sapling, a block in the middle", 20 * kBlock + 100,
       [](WrittenVolume& v, std::uint16_t key) {
         put_pointer(v, key, 7, 0);
         return std::pair{7 * kBlock, kBlock};
       }},
      {"sapling, its last block, cut short by the EOF", 20 * kBlock + 100,
       [](WrittenVolume& v, std::uint16_t key) {
         put_pointer(v, key, 20, 0);
         return std::pair{20 * kBlock, std::size_t{100}};
       }},
      {"tree, a data block in the middle index block", 3 * kPerIndex * kBlock - 3,
       [&](WrittenVolume& v, std::uint16_t key) {
         put_pointer(v, index_block(key, 1), 100, 0);
         return std::pair{(kPerIndex + 100) * kBlock, kBlock};
       }},
      {"tree, a whole index block in the middle", 3 * kPerIndex * kBlock - 3,
       [](WrittenVolume& v, std::uint16_t key) {
         put_pointer(v, key, 1, 0);
         return std::pair{kPerIndex * kBlock, kPerIndex * kBlock};
       }},
      {"tree, the last index block", 2 * kPerIndex * kBlock + 5 * kBlock,
       [](WrittenVolume& v, std::uint16_t key) {
         put_pointer(v, key, 2, 0);
         return std::pair{2 * kPerIndex * kBlock, 5 * kBlock};
       }},
  };
  for (const HoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const disk::Bytes original = patterned(c.size);
    WrittenVolume volume = written_volume({original}, 1600);
    const auto [from, length] = c.punch(volume, key_of(volume, 1));
    disk::Bytes expected = original;
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(from), length, 0);
    const disk::Catalog catalog = read(volume);
    const disk::CatalogEntry& file = entry_at(catalog, WrittenVolume::path(1));
    ASSERT_TRUE(file.readable);
    EXPECT_EQ(disk::file_bytes(file, volume.blocks.data()), expected);
    std::size_t pieces = 0;
    EXPECT_EQ(joined_pieces(file, volume.blocks.data(), pieces), expected);
  }
}

TEST(DiskReader, EachStorageTypeReadsBackWholeInPiecesOfItsRuns) {
  const struct {
    const char* what;
    std::size_t size;
    std::size_t runs;  // stretches of data blocks one after another in the image
  } cases[] = {
      {"an empty seedling", 0, 0},
      {"a seedling cut short", 300, 1},
      {"a full seedling", kBlock, 1},
      {"a sapling", 40 * kBlock + 1, 1},
      {"a full sapling", kPerIndex * kBlock, 1},
      {"a tree: its data split by two index blocks", 2 * kPerIndex * kBlock + 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const disk::Bytes original = patterned(c.size);
    WrittenVolume volume = written_volume({original}, 1600);
    const disk::Catalog catalog = read(volume);
    EXPECT_TRUE(catalog.clean()) << catalog.problems.front().text;
    const disk::CatalogEntry& file = entry_at(catalog, WrittenVolume::path(1));
    EXPECT_EQ(disk::file_bytes(file, volume.blocks.data()), original);
    std::size_t pieces = 0;
    EXPECT_EQ(joined_pieces(file, volume.blocks.data(), pieces), original);
    EXPECT_EQ(pieces, c.runs);
  }
}

TEST(DiskReader, NothingIsReadOfARefusedEntryOrPastTheVolume) {
  const disk::Bytes original = patterned(5 * kBlock);
  WrittenVolume volume = written_volume({original}, 280);
  const disk::Catalog catalog = read(volume);
  const disk::CatalogEntry& file = entry_at(catalog, WrittenVolume::path(1));
  ASSERT_TRUE(file.readable);
  const struct {
    const char* what;
    std::function<void(disk::CatalogEntry&)> change;
  } cases[] = {
      {"refused by the walk", [](disk::CatalogEntry& e) { e.readable = false; }},
      {"a subdirectory", [](disk::CatalogEntry& e) { e.storage = disk::Storage::subdirectory; }},
      {"its key block past the volume", [](disk::CatalogEntry& e) { e.volume_blocks = e.key; }},
      {"a data block past the volume", [](disk::CatalogEntry& e) { e.volume_blocks = e.key + 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk::CatalogEntry changed = file;
    c.change(changed);
    std::size_t given = 0;
    const bool whole = disk::file_pieces(changed, volume.blocks.data(), [&](const std::uint8_t*, std::size_t length) {
      given += length;
      return true;
    });
    EXPECT_FALSE(whole);
    EXPECT_LT(given, changed.eof);
    EXPECT_TRUE(disk::file_bytes(changed, volume.blocks.data()).empty());
  }
}

TEST(DiskReader, PiecesStopWhenTheTakerSaysSo) {
  WrittenVolume volume = written_volume({patterned(2 * kPerIndex * kBlock + 1)}, 1600);  // three runs
  const disk::Catalog catalog = read(volume);
  const disk::CatalogEntry& tree = entry_at(catalog, WrittenVolume::path(1));
  std::size_t calls = 0;
  EXPECT_FALSE(disk::file_pieces(tree, volume.blocks.data(), [&](const std::uint8_t*, std::size_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1u);
}

TEST(DiskReader, AFilesFirstRefusedBlocksAreNamedAndTheRestCounted) {
  WrittenVolume volume = written_volume({patterned(10 * kBlock)}, 280);
  const std::uint16_t key = key_of(volume, 1);
  for (std::size_t i = 0; i < kPerIndex; ++i) put_pointer(volume, key, i, static_cast<std::uint16_t>(60000 + i));
  const disk::Catalog catalog = read(volume);
  std::vector<std::string> about_file;
  for (const disk::Problem& p : catalog.problems) {
    if (p.text.rfind(WrittenVolume::path(1) + ": ", 0) == 0) about_file.push_back(p.text);
  }
  constexpr std::size_t kNamed = 8;
  ASSERT_EQ(about_file.size(), kNamed + 1);
  for (std::size_t i = 0; i < kNamed; ++i) {
    EXPECT_EQ(about_file[i], WrittenVolume::path(1) + ": data block " + std::to_string(60000 + i) +
                                 " lies past the end of the volume (280 blocks)");
  }
  EXPECT_EQ(about_file.back(),
            WrittenVolume::path(1) + ": and " + std::to_string(kPerIndex - kNamed) + " more of its blocks are refused");
  EXPECT_FALSE(entry_at(catalog, WrittenVolume::path(1)).readable);
}

// A file's first data block is file block 0 (a tree's: pointer 0 of its
// first index block). --check says when that one is a hole, and of no other.
TEST(DiskReader, OnlyATreesVeryFirstDataBlockIsCheckedForAHole) {
  const struct {
    const char* what;
    std::size_t index;  // the index block, by its place in the master index, whose pointer 0 is cleared
    bool said;
  } cases[] = {
      {"file block 0", 0, true},
      {"file block 256, the second index block's first", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WrittenVolume volume = written_volume({patterned(140000)}, 1600);
    const std::uint16_t index = disk::index_pointer(volume.block(key_of(volume, 1)), c.index);
    put_pointer(volume, index, 0, 0);
    const disk::Catalog catalog = read(volume);
    EXPECT_FALSE(catalog.damaged());
    bool said = false;
    for (const disk::Problem& p : catalog.problems) {
      said = said || p.text == WrittenVolume::path(1) + ": its first data block is sparse";
    }
    EXPECT_EQ(said, c.said);
  }
}

}  // namespace
}  // namespace pelnor::testing
