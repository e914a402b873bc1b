// Track 0 sector 0 of our disks: no DOS, but a short 6502 program of this
// project's own for whoever boots the disk. The Disk II ROM loads the sector
// at $0800 (byte $0800 says how many sectors to load: 1) and jumps to
// $0801 with X = slot * 16; the program turns the drive motor off, clears
// the text screen, says what the disk is and waits for a reset.
#pragma once

#include <array>
#include <cstdint>

#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

// The message, as typed; stored with bit 7 set, as COUT1 wants it.
inline constexpr char kBootMessage[] = "THIS DISK HOLDS PICTURES, NOT DOS";

// The 256 bytes of track 0 sector 0.
std::array<std::uint8_t, kSectorSize> boot_sector();

}  // namespace pelnor::disk::dos33
