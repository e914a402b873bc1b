// How many blocks things take. A file's data takes one block per 512 bytes
// (at least one, even when empty); a sapling adds its index block, a tree
// one index block per 256 data blocks and its master index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/prodos/layout.hpp"
#include "fs/prodos/volume_plan.hpp"

namespace pelnor::disk {

constexpr std::uint32_t data_blocks(std::size_t eof) {
  return eof == 0 ? 1 : static_cast<std::uint32_t>((eof + kBlockSize - 1) / kBlockSize);
}

constexpr Storage storage_for(std::size_t eof) {
  if (eof <= kSeedlingMax) return Storage::seedling;
  if (eof <= kSaplingMax) return Storage::sapling;
  return Storage::tree;
}

constexpr std::uint32_t index_blocks(std::size_t eof) {
  switch (storage_for(eof)) {
    case Storage::seedling: return 0;
    case Storage::sapling: return 1;
    default: return 1 + (data_blocks(eof) + kPointersPerIndex - 1) / kPointersPerIndex;
  }
}

constexpr std::uint32_t file_blocks(std::size_t eof) { return data_blocks(eof) + index_blocks(eof); }

// A directory of `files` entries: its header and entries, 13 to a block.
constexpr std::uint32_t directory_blocks(std::size_t files) {
  return static_cast<std::uint32_t>((files + 1 + kEntriesPerBlock - 1) / kEntriesPerBlock);
}

// Boot blocks, volume directory and bitmap.
constexpr std::uint32_t system_blocks(std::uint32_t total) {
  return kBitmapStart + bitmap_blocks(total);
}

// Everything the plan needs, system blocks included (its total_blocks only
// sizes the bitmap).
std::uint32_t blocks_needed(const VolumePlan& plan);

}  // namespace pelnor::disk
