// The volume bitmap against what the walk found: bit 7 of byte 0 is block 0
// and a set bit means free. Disagreements are reported as runs of blocks, so
// a bitmap that is wrong everywhere gives a few lines, not thousands.
#include <string>

#include "fs/prodos/volume_walk.hpp"

namespace pelnor::disk {

namespace {

std::string run_text(std::uint32_t first, std::uint32_t last) {
  return first == last ? "block " + std::to_string(first) + " is"
                       : "blocks " + std::to_string(first) + "-" + std::to_string(last) + " are";
}

enum class Mismatch : std::uint8_t { none, used_but_free, marked_but_unused };

}  // namespace

void check_bitmap(VolumeWalk& walk, std::uint16_t bitmap_pointer) {
  const std::uint32_t total = walk.usable_blocks();
  const std::uint8_t* bitmap = walk.block(bitmap_pointer);
  std::uint32_t free_count = 0;
  Mismatch open = Mismatch::none;
  std::uint32_t run_start = 0;
  auto close_run = [&](std::uint32_t end) {
    if (open == Mismatch::used_but_free) walk.inconsistency("", run_text(run_start, end) + " used but marked free");
    if (open == Mismatch::marked_but_unused) {
      walk.inconsistency("", run_text(run_start, end) + " marked used but not in use");
    }
  };
  for (std::uint32_t n = 0; n < total; ++n) {
    const bool marked_free = (bitmap[n / 8] & (0x80 >> (n % 8))) != 0;
    free_count += marked_free ? 1 : 0;
    const bool used = walk.in_use(n);
    const Mismatch now = used && marked_free    ? Mismatch::used_but_free
                         : !used && !marked_free ? Mismatch::marked_but_unused
                                                 : Mismatch::none;
    if (now != open) {
      if (n > 0) close_run(n - 1);
      open = now;
      run_start = n;
    }
  }
  if (total > 0) close_run(total - 1);
  walk.catalog().free_blocks = free_count;
}

}  // namespace pelnor::disk
