// Spreading files over as many volumes of one size as they need. Files go
// in order, each whole onto the first volume with room left, and a group of
// neighbouring files (a set: its sheet and its graphics' files) all onto
// one volume, so that each volume holds whole sets in set order; a SOURCE
// whose files span volumes gets a subdirectory of its name on each of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/volume_plan.hpp"

namespace pelnor::disk {

struct SplitResult {
  std::vector<VolumePlan> volumes;
  std::string error;  // non-empty: some file (or set) does not fit even an empty volume
  std::uint32_t refused_blocks = 0;  // with an error: the blocks that file (or set) needs
};

// The blocks an empty volume of `total` blocks has for a SOURCE's files:
// all but its system blocks and the subdirectory's first block.
std::uint32_t empty_volume_room(std::uint32_t total);

// Volume k (from 1) is named `name` cut short to leave room for ".k".
SplitResult split_volumes(const std::vector<PlannedDirectory>& directories, std::uint32_t total,
                          const std::string& name, ProdosDate created);

}  // namespace pelnor::disk
