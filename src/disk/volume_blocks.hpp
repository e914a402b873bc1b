// A volume's blocks in ProDOS order, whichever order the image file keeps
// them in. Only a 140K disk is ever in DOS order (.do, .dsk, or a 2IMG
// header of format 0); its order is decided by what the blocks hold, the
// name or the header saying only which order is tried first:
//   1. the order the 2IMG header states, else DOS order for a name ending
//      in .do or .dsk, else ProDOS order;
//   2. if block 2 in that order holds no volume directory header, the other
//      order, if it does there;
//   3. if neither does, a disk with a DOS 3.3 VTOC is a DOS 3.3 disk, in
//      the order whose catalog reads as one (below);
//   4. anything else is read in the first order, where the walk says what
//      it finds.
// A DOS 3.3 disk's VTOC (track 17 sector 0) and catalog sector 15 lie at
// the same bytes in both orders; every other catalog sector moves, so the
// catalog read in the wrong order soon meets a sector that is not its own.
// The catalog is read in the first order, then in the other: the order
// whose chain reads more catalog sectors wins (a disk DOS made: 15 against
// 2), a tie goes to the first. Problems found on the way are not counted:
// a damaged chain has fewer of them read in the wrong order.
// Any other size is read in ProDOS order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/bytes.hpp"
#include "media/sector_order.hpp"

namespace pelnor::disk {

struct VolumeBlocks {
  std::size_t offset = 0;  // in ProDOS order: where block 0 lies in the file
  std::size_t count = 0;   // whole blocks
  SectorOrder order = SectorOrder::prodos;  // the order the file keeps them in
  Bytes reordered;  // in DOS order: all 280 blocks, in ProDOS order
  // Non-empty: no volume is read, and why.
  std::string problem;
  // A 140K disk of DOS 3.3, not ProDOS: `order` is the order the file
  // keeps its sectors in, and `reordered` holds the disk in DOS order when
  // that is ProDOS order.
  bool dos33 = false;
  // Non-empty: the blocks are read, but the file ends in part of a block.
  std::string partial;

  // Block 0, within `file` (the one located) or `reordered`.
  const std::uint8_t* blocks(const Bytes& file) const {
    return order == SectorOrder::dos ? reordered.data() : file.data() + offset;
  }
  // A DOS 3.3 disk's 143,360 bytes in DOS order, within `file` or `reordered`.
  const std::uint8_t* dos_sectors(const Bytes& file) const {
    return order == SectorOrder::prodos ? reordered.data() : file.data() + offset;
  }
};

// Whether a block holds what a volume directory's key block starts with:
// no previous block, a volume header (storage type $F, a name of at least
// one character) of entries $27 bytes long, 13 a block. Far more than a
// DOS disk's sectors hold by chance, where the storage type alone would be
// met on one boot track in sixteen.
bool holds_volume_header(const std::uint8_t* block);

// Finds the volume's blocks in `file`, the image named `name`.
VolumeBlocks locate_volume(const Bytes& file, std::string_view name);

}  // namespace pelnor::disk
