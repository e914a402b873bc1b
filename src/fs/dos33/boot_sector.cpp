#include "fs/dos33/boot_sector.hpp"

#include <algorithm>

namespace pelnor::disk::dos33 {

namespace {

// Loaded at $0800; the message follows the code at $081D, ended by 0.
// The monitor routines are called directly (COUT1, not COUT): booted by
// PR#6, the output hook still points at the disk card's ROM.
constexpr std::array<std::uint8_t, 29> kCode{
    0x01,              // $0800: one sector to load
    0xBD, 0x88, 0xC0,  // $0801: LDA $C088,X  drive motor off (X = slot * 16)
    0x20, 0x84, 0xFE,  // $0804: JSR SETNORM  normal, not inverse, characters
    0x20, 0x2F, 0xFB,  // $0807: JSR INIT     text mode, full window
    0x20, 0x58, 0xFC,  // $080A: JSR HOME     clear the screen
    0xA0, 0x00,        // $080D: LDY #0
    0xB9, 0x1D, 0x08,  // $080F: LDA $081D,Y  next character
    0xF0, 0x06,        // $0812: BEQ $081A    0 ends the message
    0x20, 0xF0, 0xFD,  // $0814: JSR COUT1    to the screen
    0xC8,              // $0817: INY
    0xD0, 0xF5,        // $0818: BNE $080F
    0x4C, 0x1A, 0x08,  // $081A: JMP $081A    wait for a reset
};

static_assert(kCode.size() + sizeof kBootMessage <= kSectorSize);

}  // namespace

std::array<std::uint8_t, kSectorSize> boot_sector() {
  std::array<std::uint8_t, kSectorSize> sector{};
  std::copy(kCode.begin(), kCode.end(), sector.begin());
  std::size_t at = kCode.size();
  for (const char* c = kBootMessage; *c != 0; ++c) sector[at++] = static_cast<std::uint8_t>(*c | 0x80);
  return sector;  // the byte after the message is already 0
}

}  // namespace pelnor::disk::dos33
