/*
 * Sums the bitmap-sized system blocks, then each directory's header-and-entry blocks and each
 * planned file's data and index blocks, into the volume's total need.
 */
#include "fs/prodos/block_count.hpp"

namespace pelnor::disk {

std::uint32_t blocks_needed(const VolumePlan& plan) {
  std::uint32_t blocks = system_blocks(plan.total_blocks);
  for (const PlannedDirectory& dir : plan.directories) {
    blocks += directory_blocks(dir.files.size());
    for (const PlannedFile& file : dir.files) blocks += file_blocks(file.bytes->size());
  }
  return blocks;
}

}  // namespace pelnor::disk
