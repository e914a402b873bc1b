// A file's blocks by storage type. A seedling's key block is its data; a
// sapling's is an index of up to 256 block numbers (low bytes at 0-255,
// high bytes at 256-511); a tree's is a master index of up to 128 such
// index blocks. A zero pointer is a sparse block that reads as zeros.
#include <string>

#include "disk/bytes.hpp"
#include "disk/volume_walk.hpp"

namespace pelnor::disk {

namespace {

std::uint16_t pointer(const std::uint8_t* index, std::size_t i) {
  return static_cast<std::uint16_t>(index[i] | index[kPointersPerIndex + i] << 8);
}

struct FileRead {
  VolumeWalk& walk;
  CatalogEntry& entry;
  std::uint32_t counted = 0;  // index and data blocks found

  bool take(std::uint16_t n, const char* what) {
    if (!walk.claim(n, entry.path, what)) {
      entry.readable = false;
      return false;
    }
    ++counted;
    return true;
  }

  // The data pointers of one index block, the first of them file block `first`.
  void read_index(std::uint16_t index_block, std::size_t first, std::size_t needed) {
    if (!take(index_block, "index block")) return;
    const std::uint8_t* index = walk.block(index_block);
    for (std::size_t i = 0; i < kPointersPerIndex; ++i) {
      const std::uint16_t n = pointer(index, i);
      const bool wanted = first + i < needed;
      if (n != 0 && !take(n, "data block")) continue;
      if (wanted) entry.data[first + i] = n;
    }
  }
};

bool eof_fits(VolumeWalk& walk, CatalogEntry& entry, std::uint32_t limit, const char* kind) {
  if (entry.eof <= limit) return true;
  walk.damage(entry.path, "EOF " + std::to_string(entry.eof) + " is more than a " + kind + " holds (" +
                              std::to_string(limit) + " bytes)");
  entry.readable = false;
  return false;
}

}  // namespace

void read_file_blocks(VolumeWalk& walk, CatalogEntry& entry) {
  const std::size_t needed = (entry.eof + kBlockSize - 1) / kBlockSize;
  FileRead read{walk, entry};
  switch (entry.storage) {
    case Storage::seedling:
      if (!eof_fits(walk, entry, kSeedlingMax, "seedling file")) return;
      if (read.take(entry.key, "key block")) entry.data.assign(needed, entry.key);
      break;
    case Storage::sapling:
      if (!eof_fits(walk, entry, kSaplingMax, "sapling file")) return;
      entry.data.assign(needed, 0);
      read.read_index(entry.key, 0, needed);
      break;
    default: {
      entry.data.assign(needed, 0);
      if (!read.take(entry.key, "master index block")) return;
      const std::uint8_t* master = walk.block(entry.key);
      for (std::size_t i = 0; i < kMasterIndexPointers; ++i) {
        const std::uint16_t n = pointer(master, i);
        if (n != 0) read.read_index(n, i * kPointersPerIndex, needed);
      }
      break;
    }
  }
  if (!entry.readable) return;
  if (!entry.data.empty() && entry.data[0] == 0) {
    walk.inconsistency(entry.path, "its first data block is sparse");
  }
  if (read.counted != entry.blocks_used) {
    walk.inconsistency(entry.path, "blocks_used says " + std::to_string(entry.blocks_used) + ", the file has " +
                                       std::to_string(read.counted));
  }
}

}  // namespace pelnor::disk
