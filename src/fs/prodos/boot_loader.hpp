// Blocks 0 and 1, which only the boot ROM reads. Ours hold a short 6502
// program of this project's own: the ROM loads the first 256 bytes at $0800
// (byte 0 says how many sectors to load: 1) and jumps to $0801, where the
// program clears the screen, prints that this is a data disk, stops a Disk
// II's motor and hands the boot on to the next slot down (or to BASIC).
#pragma once

#include <cstdint>

namespace pelnor::disk {

// Fills the 1024 bytes at `blocks` (blocks 0 and 1, zero on entry).
void write_boot_blocks(std::uint8_t* blocks);

}  // namespace pelnor::disk
