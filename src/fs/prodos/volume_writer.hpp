// Lays a VolumePlan out as ProDOS blocks in memory. Blocks are handed out in
// one pass from just past the bitmap: each subdirectory's chain, then each of
// its files (index blocks before the data they point at), so every file's
// blocks are contiguous and the image needs no second pass.
#pragma once

#include <cstdint>
#include <string>

#include "io/bytes.hpp"
#include "fs/prodos/volume_plan.hpp"

namespace pelnor::disk {

// The blocks of a volume. Only blocks up to the last one used are held;
// the rest of the volume's total_blocks are zeros by definition.
struct VolumeImage {
  Bytes blocks;  // a whole number of 512-byte blocks, from block 0
  std::uint32_t total_blocks = 0;
};

struct BuildResult {
  // false: the plan does not fit (needed > total), has over 51 directories,
  // a file over 16,777,215 bytes or a volume over 65535 blocks; `problem` says which.
  bool built = false;
  std::uint32_t needed = 0;
  std::string problem;
  VolumeImage image;
};

BuildResult build_volume(const VolumePlan& plan);

// The reason a file of `size` bytes cannot go onto a volume, or empty when
// it can: a ProDOS EOF has three bytes.
std::string file_size_problem(std::uintmax_t size);

}  // namespace pelnor::disk
