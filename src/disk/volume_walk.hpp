// The state of one walk over a volume, shared by the parts that read
// directories, files and the bitmap. Every block of the volume has an owner
// once something uses it, so a block used twice is seen at its second use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disk/catalog.hpp"

namespace pelnor::disk {

class VolumeWalk {
 public:
  VolumeWalk(const std::uint8_t* blocks, std::size_t block_count, Catalog& catalog);

  // The volume's blocks as far as the image holds them.
  std::uint32_t usable_blocks() const { return usable_; }
  std::uint32_t image_blocks() const { return image_blocks_; }
  void set_total(std::uint32_t total);
  const std::uint8_t* block(std::uint16_t n) const { return blocks_ + std::size_t{n} * kBlockSize; }

  // Checks that block `n` lies in the volume and is not yet used, and gives
  // it to `owner`. On failure reports why, as a damage of `who`.
  bool claim(std::uint16_t n, std::string_view who, std::string_view what);

  void damage(std::string_view who, const std::string& text);
  void inconsistency(std::string_view who, const std::string& text);

  bool in_use(std::uint32_t n) const { return n < owner_of_.size() && owner_of_[n] != 0; }
  Catalog& catalog() { return catalog_; }

 private:
  std::uint32_t owner_id(std::string_view who);

  const std::uint8_t* blocks_;
  std::uint32_t image_blocks_;
  std::uint32_t usable_ = 0;
  Catalog& catalog_;
  std::vector<std::uint32_t> owner_of_;  // per block: 0 = unused, else an index into owners_
  std::vector<std::string> owners_;
};

// The parts of the walk.
void walk_volume_directory(VolumeWalk& walk);
void read_file_blocks(VolumeWalk& walk, CatalogEntry& entry);
void check_bitmap(VolumeWalk& walk, std::uint16_t bitmap_pointer);

}  // namespace pelnor::disk
