// The state of one walk over a volume, shared by the parts that read
// directories, files and the bitmap. Every block of the volume has an owner
// once something uses it, so a block used twice is seen at its second use.
//
// What the walk keeps of what it finds wrong is bounded by the image: the
// problems' texts and the entries it refused take at most the image's size
// (at least 1 MiB), so that an image that is damage from end to end (a
// 39-byte entry can cost a line of a hundred bytes and an entry of its own)
// cannot make the report many times larger than itself. Past that budget the
// walk still claims and checks every block, and counts what it no longer
// keeps; one line at the end says how much that was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/prodos/catalog.hpp"

namespace pelnor::disk {

inline constexpr std::size_t kReportFloor = std::size_t{1} << 20;  // 1 MiB: a small image's report is never cut

class VolumeWalk {
 public:
  VolumeWalk(const std::uint8_t* blocks, std::size_t block_count, Catalog& catalog);

  // The volume's blocks as far as the image holds them.
  std::uint32_t usable_blocks() const { return usable_; }
  std::uint32_t image_blocks() const { return image_blocks_; }
  void set_total(std::uint32_t total);
  const std::uint8_t* block(std::uint16_t n) const { return blocks_ + std::size_t{n} * kBlockSize; }

  // Checks that block `n` lies in the volume and is not yet used, and gives
  // it to `who`. On failure reports why, as a damage of `who`. The walk keeps
  // a view of `who` for later messages: a literal, or the path of an entry in
  // the catalog (which stays in place as the catalog grows).
  bool claim(std::uint16_t n, std::string_view who, std::string_view what);
  // The same without a word on failure, for a refusal counted by the caller.
  bool claim_quietly(std::uint16_t n, std::string_view who);
  bool owned_by(std::uint16_t n, std::string_view who) const {
    return n < owner_of_.size() && owner_of_[n] != 0 && owners_[owner_of_[n]] == who;
  }

  void damage(std::string_view who, const std::string& text);
  void inconsistency(std::string_view who, const std::string& text);

  // Takes back the last entry of the catalog, one refused that owns no
  // block, if it does not fit the budget. An entry that owns blocks is
  // always kept: there is at most one a block.
  void reconsider_last();
  // The closing lines for what the budget left out, if anything.
  void close_report();

  bool in_use(std::uint32_t n) const { return n < owner_of_.size() && owner_of_[n] != 0; }
  Catalog& catalog() { return catalog_; }

 private:
  std::uint32_t owner_id(std::string_view who);
  void report(bool is_damage, std::string_view who, const std::string& text);
  bool affords(std::size_t cost);

  const std::uint8_t* blocks_;
  std::uint32_t image_blocks_;
  std::uint32_t usable_ = 0;
  Catalog& catalog_;
  std::vector<std::uint32_t> owner_of_;  // per block: 0 = unused, else an index into owners_
  std::vector<std::string_view> owners_;
  std::size_t budget_;
  std::size_t spent_ = 0;
  bool cut_ = false;  // the budget ran out: nothing more is kept
  std::size_t left_out_damage_ = 0;
  std::size_t left_out_inconsistencies_ = 0;
  std::size_t left_out_entries_ = 0;
};

// The parts of the walk.
void walk_volume_directory(VolumeWalk& walk);
// Gives whether the file owns any block: a refused one that does not costs
// nothing but its entry.
bool read_file_blocks(VolumeWalk& walk, CatalogEntry& entry);
void check_bitmap(VolumeWalk& walk, std::uint16_t bitmap_pointer);

}  // namespace pelnor::disk
