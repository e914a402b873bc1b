// The sectors a nibble image (NIB, WOZ) could not give, on the disk read
// from it: each is named as damage, ahead of what the walk found, and
// every file that keeps data in one is left out, as a file whose blocks
// the walk refuses is.
#pragma once

#include <vector>

#include "disk/opened_image.hpp"
#include "media/nibble_disk.hpp"

namespace pelnor::disk {

void apply_sector_damage(OpenedImage& image, const std::vector<media::SectorDamage>& lost);

}  // namespace pelnor::disk
