#include "fs/prodos/boot_loader.hpp"

#include <cstring>
#include <string_view>

namespace pelnor::disk {

namespace {

// Where the boot ROM puts the sector, and what the program leans on there:
// the monitor's routines, the Autostart ROM's slot scan and BASIC. FORMAT.md
// gives each address and where it comes from.
constexpr std::uint16_t kLoad = 0x0800;
constexpr std::uint16_t kIdOffsets = kLoad + 0x4C;  // the five bytes after the code
constexpr std::uint16_t kIdValues = kIdOffsets + 5;
constexpr std::uint16_t kMessage = kIdValues + 5;   // $0856
constexpr std::uint16_t kSetKbd = 0xFE89;
constexpr std::uint16_t kSetVid = 0xFE93;
constexpr std::uint16_t kHome = 0xFC58;
constexpr std::uint16_t kCout = 0xFDED;
constexpr std::uint16_t kMotorOff = 0xC088;         // Disk II: $C088 + slot * 16
constexpr std::uint16_t kMonitorId = 0xFBB3;        // $38 in the first monitor, which has no slot scan
constexpr std::uint8_t kFirstMonitor = 0x38;
constexpr std::uint16_t kSlotScan = 0xFABA;         // SLOOP: goes on with the slot below $01
constexpr std::uint16_t kBasic = 0xE000;

constexpr std::uint8_t lo(std::uint16_t address) { return static_cast<std::uint8_t>(address & 0xFF); }
constexpr std::uint8_t hi(std::uint16_t address) { return static_cast<std::uint8_t>(address >> 8); }

// The boot ROM enters at $0801 with X = slot * 16 (bit 7 may say the drive).
// $00/$01 become the pointer $Cn00 to the slot's ROM, as the Autostart ROM's
// scan keeps it: its SLOOP counts $01 down to the next slot. The Disk II
// motor, which its ROM leaves on, is switched off only when the ROM is a
// Disk II's: a hard disk card's $C0n8 is an I/O location of its own.
constexpr std::uint8_t kCode[] = {
    0x01,                                    // $0800: one sector to load
    0x8A,                                    // $0801: TXA            slot * 16
    0x4A, 0x4A, 0x4A, 0x4A,                  // $0802: LSR x4
    0x29, 0x07,                              // $0806: AND #$07       the slot
    0x09, 0xC0,                              // $0808: ORA #$C0
    0x85, 0x01,                              // $080A: STA $01        $Cn
    0xA9, 0x00,                              // $080C: LDA #$00
    0x85, 0x00,                              // $080E: STA $00
    0x20, lo(kSetKbd), hi(kSetKbd),          // $0810: JSR SETKBD     undo an IN#n that booted us
    0x20, lo(kSetVid), hi(kSetVid),          // $0813: JSR SETVID     and a PR#n, or COUT boots again
    0x20, lo(kHome), hi(kHome),              // $0816: JSR HOME
    0xA2, 0x00,                              // $0819: LDX #$00
    0xBD, lo(kMessage), hi(kMessage),        // $081B: LDA MSG,X
    0xF0, 0x06,                              // $081E: BEQ $0826      0 ends the message
    0x20, lo(kCout), hi(kCout),              // $0820: JSR COUT
    0xE8,                                    // $0823: INX
    0xD0, 0xF5,                              // $0824: BNE $081B
    0xA2, 0x04,                              // $0826: LDX #$04       five ID bytes
    0xBC, lo(kIdOffsets), hi(kIdOffsets),    // $0828: LDY IDOFF,X
    0xB1, 0x00,                              // $082B: LDA ($00),Y    $Cn01 $Cn03 $Cn05 $Cn07 $CnFF
    0xDD, lo(kIdValues), hi(kIdValues),      // $082D: CMP IDVAL,X
    0xD0, 0x0D,                              // $0830: BNE $083F      not a Disk II: leave its I/O alone
    0xCA,                                    // $0832: DEX
    0x10, 0xF3,                              // $0833: BPL $0828
    0xA5, 0x01,                              // $0835: LDA $01
    0x0A, 0x0A, 0x0A, 0x0A,                  // $0837: ASL x4         slot * 16
    0xAA,                                    // $083B: TAX
    0xBD, lo(kMotorOff), hi(kMotorOff),      // $083C: LDA $C088,X    motor off
    0xAD, lo(kMonitorId), hi(kMonitorId),    // $083F: LDA $FBB3
    0xC9, kFirstMonitor,                     // $0842: CMP #$38
    0xF0, 0x03,                              // $0844: BEQ $0849      no slot scan to go on with
    0x4C, lo(kSlotScan), hi(kSlotScan),      // $0846: JMP SLOOP      the next slot down boots
    0x4C, lo(kBasic), hi(kBasic),            // $0849: JMP BASIC
    0x01, 0x03, 0x05, 0x07, 0xFF,            // $084C: IDOFF
    0x20, 0x00, 0x03, 0x3C, 0x00,            // $0851: IDVAL          a 16-sector Disk II ROM
};
static_assert(sizeof kCode == kMessage - kLoad, "the tables and the message sit where the code says");

// One byte a character with bit 7 set, as COUT wants, ended by 0.
constexpr std::string_view kText = "PELNOR DATA DISK: NOT BOOTABLE\r";
static_assert(sizeof kCode + kText.size() + 1 <= 256, "the boot ROM loads one sector");

}  // namespace

void write_boot_blocks(std::uint8_t* blocks) {
  std::memcpy(blocks, kCode, sizeof kCode);
  std::uint8_t* text = blocks + sizeof kCode;
  for (const char c : kText) *text++ = static_cast<std::uint8_t>(c | 0x80);
  *text = 0;
}

}  // namespace pelnor::disk
