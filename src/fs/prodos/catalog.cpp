#include "fs/prodos/catalog.hpp"

#include <algorithm>

#include "fs/prodos/volume_walk.hpp"

namespace pelnor::disk {

namespace {

constexpr std::size_t kZeroPieceBlocks = 128;                        // sparse runs given 64 KiB at a time
constexpr std::uint8_t kZeros[kZeroPieceBlocks * kBlockSize] = {};  // 128 * 512

// Where each of a fork's blocks lies, from its key block on. Every pointer
// is checked against the volume before it is followed.
class BlockMap {
 public:
  BlockMap(const FileFork& fork, std::uint16_t volume_blocks, const std::uint8_t* blocks)
      : fork_(fork), volume_blocks_(volume_blocks), blocks_(blocks) {}

  // File block i's block number (0: sparse) into `n`. Past what the storage
  // type holds the file is sparse too: ProDOS lets an EOF run past the
  // allocation. False when a pointer on the way lies past the volume (never
  // for an entry the walk found readable).
  bool at(std::size_t i, std::uint16_t& n) const {
    if (!inside(fork_.key)) return false;
    n = 0;
    if (i >= capacity()) return true;
    switch (fork_.storage) {
      case Storage::seedling: n = fork_.key; break;
      case Storage::sapling: n = index_pointer(block(fork_.key), i); break;
      default: {
        const std::uint16_t index = index_pointer(block(fork_.key), i / kPointersPerIndex);
        if (!inside(index)) return false;
        n = index == 0 ? 0 : index_pointer(block(index), i % kPointersPerIndex);
        break;
      }
    }
    return inside(n);
  }

  const std::uint8_t* block(std::uint16_t n) const { return blocks_ + std::size_t{n} * kBlockSize; }

  // The index blocks that file blocks 0 to count - 1 are found through, each
  // once, in file order: a sapling's key block, a tree's master index and
  // the index blocks it points at; none for a seedling. False when `take`
  // stops it, or at a pointer past the volume.
  bool index_blocks(std::size_t count, const IndexBlocks& take) const {
    if (!inside(fork_.key)) return false;
    if (fork_.storage == Storage::seedling || count == 0) return true;
    if (!take(fork_.key)) return false;
    if (fork_.storage == Storage::sapling) return true;
    const std::size_t groups = std::min(kMasterIndexPointers, (count + kPointersPerIndex - 1) / kPointersPerIndex);
    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint16_t index = index_pointer(block(fork_.key), g);
      if (!inside(index)) return false;
      if (index != 0 && !take(index)) return false;
    }
    return true;
  }

 private:
  bool inside(std::uint16_t n) const { return n < volume_blocks_; }
  std::size_t capacity() const {
    switch (fork_.storage) {
      case Storage::seedling: return 1;
      case Storage::sapling: return kPointersPerIndex;
      default: return kMasterIndexPointers * kPointersPerIndex;
    }
  }

  const FileFork& fork_;
  std::uint16_t volume_blocks_;
  const std::uint8_t* blocks_;
};

bool is_fork_storage(Storage storage) {
  return storage == Storage::seedling || storage == Storage::sapling || storage == Storage::tree;
}

// The fork to read, or none (storage deleted) for an entry that is no
// readable file.
FileFork readable_fork(const CatalogEntry& entry, Fork which) {
  if (!entry.readable) return {};
  const FileFork fork = entry.fork(which);
  return is_fork_storage(fork.storage) ? fork : FileFork{};
}

// Pieces as they grow: a run of stored blocks that follow one another in
// the image, or a run of zeros.
struct Piece {
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;

  // Extends the piece by `length` bytes at `next` when they follow on.
  bool extend(const std::uint8_t* next, std::size_t more) {
    const bool follows = data == kZeros ? next == kZeros && length + more <= sizeof kZeros : next == data + length;
    if (length == 0 || !follows) return false;
    length += more;
    return true;
  }
};

}  // namespace

FileFork CatalogEntry::fork(Fork which) const {
  if (is_forked()) return which == Fork::data ? data_fork : resource_fork;
  if (which == Fork::resource || !is_fork_storage(storage)) return {};
  return {storage, key, blocks_used, eof};
}

bool Catalog::damaged() const {
  return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return p.damage; });
}

Catalog read_catalog(const std::uint8_t* blocks, std::size_t block_count) {
  Catalog catalog;
  if (block_count < kBitmapStart + 1) {
    catalog.problems.push_back({true, "the image holds " + std::to_string(block_count) +
                                          " blocks, too few for a ProDOS volume"});
    return catalog;
  }
  VolumeWalk walk(blocks, block_count, catalog);
  walk_volume_directory(walk);
  walk.close_report();
  return catalog;
}

bool file_pieces(const CatalogEntry& entry, const std::uint8_t* blocks, const FilePieces& take, Fork which) {
  const FileFork fork = readable_fork(entry, which);
  if (fork.storage == Storage::deleted) return false;
  const BlockMap map(fork, entry.volume_blocks, blocks);
  Piece piece;
  std::size_t left = fork.eof;
  for (std::size_t i = 0; left > 0; ++i) {
    std::uint16_t n = 0;
    if (!map.at(i, n)) return false;
    const std::uint8_t* next = n == 0 ? kZeros : map.block(n);
    const std::size_t length = std::min(kBlockSize, left);
    if (!piece.extend(next, length)) {
      if (piece.length != 0 && !take(piece.data, piece.length)) return false;
      piece = {next, length};
    }
    left -= length;
  }
  return piece.length == 0 || take(piece.data, piece.length);
}

bool fork_index_blocks(const CatalogEntry& entry, const std::uint8_t* blocks, const IndexBlocks& take, Fork which) {
  const FileFork fork = readable_fork(entry, which);
  if (fork.storage == Storage::deleted) return false;
  const std::size_t count = (std::size_t{fork.eof} + kBlockSize - 1) / kBlockSize;
  return BlockMap(fork, entry.volume_blocks, blocks).index_blocks(count, take);
}

std::vector<std::uint8_t> file_bytes(const CatalogEntry& entry, const std::uint8_t* blocks, Fork which) {
  std::vector<std::uint8_t> bytes;
  const FileFork fork = readable_fork(entry, which);
  if (fork.storage == Storage::deleted) return bytes;
  bytes.reserve(fork.eof);
  const bool whole = file_pieces(
      entry, blocks,
      [&bytes](const std::uint8_t* data, std::size_t length) {
        bytes.insert(bytes.end(), data, data + length);
        return true;
      },
      which);
  if (!whole) bytes.clear();
  return bytes;
}

bool finder_info(const CatalogEntry& entry, const std::uint8_t* blocks, FinderInfo& info) {
  info.fill(0);
  if (!entry.readable || !entry.is_forked() || entry.key >= entry.volume_blocks) return false;
  const std::uint8_t* key = blocks + std::size_t{entry.key} * kBlockSize;
  bool found = false;
  for (std::size_t i = 0; i < extended::kFinderEntries; ++i) {
    const std::uint8_t* e = key + extended::kFinderInfo + i * extended::kFinderEntryLength;
    const std::size_t type = e[1];  // 1: FInfo, 2: FXInfo; either may come first
    if (e[0] != extended::kFinderEntryLength || type < 1 || type > extended::kFinderEntries) continue;
    std::copy_n(e + 2, extended::kFinderDataLength, info.begin() + (type - 1) * extended::kFinderDataLength);
    found = true;
  }
  return found;
}

}  // namespace pelnor::disk
