#include "disk/catalog.hpp"

#include <algorithm>
#include <cstring>

#include "disk/volume_walk.hpp"

namespace pelnor::disk {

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
  return catalog;
}

std::vector<std::uint8_t> file_bytes(const CatalogEntry& entry, const std::uint8_t* blocks) {
  std::vector<std::uint8_t> bytes(entry.eof, 0);
  for (std::size_t i = 0; i < entry.data.size(); ++i) {
    if (entry.data[i] == 0) continue;
    const std::size_t start = i * kBlockSize;
    const std::size_t length = std::min(kBlockSize, bytes.size() - start);
    std::memcpy(bytes.data() + start, blocks + std::size_t{entry.data[i]} * kBlockSize, length);
  }
  return bytes;
}

}  // namespace pelnor::disk
