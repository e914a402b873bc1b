// The boot block, run. Its bytes are those FORMAT.md works out by hand; then
// the sector is loaded at $0800 of a made-up Apple II and run from $0801 as
// each boot ROM enters it (X = slot * 16), with a Disk II in slot 6, a hard
// disk card in slot 7 and a SmartPort card in slot 5. The monitor routines
// it calls are stand-ins that note the call and return.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "fs/prodos/boot_loader.hpp"
#include "disk_support.hpp"
#include "mini6502.hpp"

namespace pelnor::testing {
namespace {

constexpr std::uint16_t kLoad = 0x0800;
constexpr std::uint16_t kEntry = 0x0801;
constexpr std::uint16_t kSlotScan = 0xFABA;  // the Autostart ROM's SLOOP
constexpr std::uint16_t kBasic = 0xE000;
constexpr std::uint16_t kSetKbd = 0xFE89;
constexpr std::uint16_t kSetVid = 0xFE93;
constexpr std::uint16_t kHome = 0xFC58;
constexpr std::uint16_t kCout = 0xFDED;
constexpr std::uint16_t kCout1 = 0xFDF0;     // where SETVID points CSW
constexpr std::uint16_t kKeyIn = 0xFD1B;     // where SETKBD points KSW
constexpr std::uint16_t kCsw = 0x36;
constexpr std::uint16_t kKsw = 0x38;
constexpr std::uint16_t kMonitorId = 0xFBB3;
constexpr std::uint8_t kAutostart = 0xEA;     // an Apple ][+
constexpr std::uint8_t kIIe = 0x06;
constexpr std::uint8_t kFirstMonitor = 0x38;  // an Apple ][ without the Autostart ROM
constexpr int kStepLimit = 100000;
const std::string kText = "PELNOR DATA DISK: NOT BOOTABLE\r";

Bytes boot_sector() {
  Bytes blocks(2 * kBlock, 0);
  disk::write_boot_blocks(blocks.data());
  return blocks;
}

std::uint16_t word_at(const Memory& memory, std::uint16_t address) {
  return static_cast<std::uint16_t>(memory.bytes[address] | memory.bytes[address + 1] << 8);
}

void set_word(Memory& memory, std::uint16_t address, std::uint16_t value) {
  memory.bytes[address] = static_cast<std::uint8_t>(value & 0xFF);
  memory.bytes[address + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A slot ROM page: the four bytes the Autostart ROM tests for a disk,
// $CnFF as ProDOS reads it, and other bytes that match nothing.
void put_card(Memory& memory, int slot, std::uint8_t id7, std::uint8_t last) {
  const auto page = static_cast<std::uint16_t>(0xC000 + slot * 0x100);
  for (int i = 0; i < 0x100; ++i) memory.bytes[page + i] = static_cast<std::uint8_t>(0xA0 + i % 7);
  memory.bytes[page + 1] = 0x20;
  memory.bytes[page + 3] = 0x00;
  memory.bytes[page + 5] = 0x03;
  memory.bytes[page + 7] = id7;
  memory.bytes[page + 0xFF] = last;
}

// How the boot began: the Autostart ROM's reset, which leaves CSW and KSW
// on the screen and keyboard, or PR#n / IN#n, which hook them to the slot.
enum class Started { at_reset, by_pr_and_in };

// The machine: ROM stand-ins (RTS) at the routines, an ID byte at $FBB3,
// three cards, and CSW/KSW. $00/$01 hold garbage the loader must replace.
Memory machine(const Bytes& sector, std::uint8_t monitor_id, int boot_slot, Started started) {
  Memory memory;
  for (const std::uint16_t routine : {kSetKbd, kSetVid, kHome, kCout}) memory.bytes[routine] = 0x60;
  memory.bytes[kMonitorId] = monitor_id;
  put_card(memory, 6, 0x3C, 0x00);  // Disk II, 16-sector ROM
  put_card(memory, 7, 0x3C, 0x0A);  // a hard disk card, its driver at $C70A
  put_card(memory, 5, 0x00, 0x40);  // a SmartPort card
  const auto hook = static_cast<std::uint16_t>(0xC000 + boot_slot * 0x100);
  set_word(memory, kCsw, started == Started::at_reset ? kCout1 : hook);
  set_word(memory, kKsw, started == Started::at_reset ? kKeyIn : hook);
  memory.bytes[0x00] = 0x5A;
  memory.bytes[0x01] = 0xA5;
  std::copy_n(sector.begin(), 256, memory.bytes.begin() + kLoad);  // the one sector the ROM loads
  return memory;
}

struct BootRun {
  std::string failure;                // what stopped it short, if anything
  std::uint16_t end = 0;              // where it went at the end: the slot scan or BASIC
  std::vector<std::string> calls;     // the monitor routines called, COUT once per run of calls
  std::string printed;                // COUT's characters, bit 7 cleared
  std::vector<std::uint16_t> io;      // slot I/O touched
  std::size_t printed_before_io = 0;  // characters printed when the I/O was first touched
  std::uint8_t zp0 = 0;
  std::uint8_t zp1 = 0;
};

// A stand-in routine reached: note it and act as the monitor's would.
void stand_in(Memory& memory, const Cpu& cpu, BootRun& run) {
  const auto note = [&run](const char* name) {
    if (run.calls.empty() || run.calls.back() != name) run.calls.push_back(name);
  };
  if (cpu.pc == kSetKbd) {
    note("SETKBD");
    set_word(memory, kKsw, kKeyIn);
  } else if (cpu.pc == kSetVid) {
    note("SETVID");
    set_word(memory, kCsw, kCout1);
  } else if (cpu.pc == kHome) {
    note("HOME");
  } else if (cpu.pc == kCout) {
    note("COUT");
    if (word_at(memory, kCsw) != kCout1) run.failure = "COUT went through a hook to the slot: it boots again";
    run.printed += static_cast<char>(cpu.a & 0x7F);
  }
}

BootRun boot(const Bytes& sector, std::uint8_t x, std::uint8_t monitor_id, Started started = Started::at_reset) {
  Memory memory = machine(sector, monitor_id, (x >> 4) & 7, started);
  Cpu cpu;
  cpu.pc = kEntry;
  cpu.x = x;
  cpu.sp = 0xF0;
  BootRun run;
  for (int steps = 0; run.failure.empty(); ++steps) {
    if (cpu.pc == kSlotScan || cpu.pc == kBasic) {
      run.end = cpu.pc;
      break;
    }
    if (steps == kStepLimit) {
      run.failure = "still running after " + std::to_string(kStepLimit) + " steps";
      break;
    }
    stand_in(memory, cpu, run);
    const std::size_t touched = memory.io.size();
    if (run.failure.empty()) run.failure = step(cpu, memory);
    if (touched == 0 && !memory.io.empty()) run.printed_before_io = run.printed.size();
  }
  run.io = memory.io;
  run.zp0 = memory.bytes[0x00];
  run.zp1 = memory.bytes[0x01];
  return run;
}

TEST(DiskBootBlock, FromEachCardItPrintsStopsOnlyADiskIIsMotorAndHandsTheBootOn) {
  const struct {
    const char* what;
    std::uint8_t x;
    std::uint8_t monitor_id;
    Started started;
    std::vector<std::uint16_t> io;  // $C088 + slot * 16 for a Disk II, else nothing
    std::uint16_t end;
  } cases[] = {
      {"Disk II in slot 6, Apple ][+", 0x60, kAutostart, Started::at_reset, {0xC0E8}, kSlotScan},
      {"hard disk in slot 7, Apple ][+", 0x70, kAutostart, Started::at_reset, {}, kSlotScan},
      {"hard disk in slot 7, its second drive, Apple IIe", 0xF0, kIIe, Started::at_reset, {}, kSlotScan},
      {"SmartPort in slot 5, Apple IIe", 0x50, kIIe, Started::at_reset, {}, kSlotScan},
      {"Disk II in slot 6 by PR#6, Apple IIe", 0x60, kIIe, Started::by_pr_and_in, {0xC0E8}, kSlotScan},
      {"hard disk in slot 7 by PR#7, Apple ][+", 0x70, kAutostart, Started::by_pr_and_in, {}, kSlotScan},
      {"Disk II in slot 6, Apple ][ without the slot scan", 0x60, kFirstMonitor, Started::by_pr_and_in, {0xC0E8},
       kBasic},
      {"hard disk in slot 7, Apple ][ without the slot scan", 0x70, kFirstMonitor, Started::by_pr_and_in, {}, kBasic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BootRun run = boot(boot_sector(), c.x, c.monitor_id, c.started);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.calls, (std::vector<std::string>{"SETKBD", "SETVID", "HOME", "COUT"}));
    EXPECT_EQ(run.printed, kText);
    EXPECT_EQ(run.io, c.io);
    if (!c.io.empty()) {
      EXPECT_EQ(run.printed_before_io, kText.size()) << "the motor stops after the message";
    }
    EXPECT_EQ(run.end, c.end);
    // SLOOP goes on from $01 down: $Cn - 1 is the next slot to try.
    EXPECT_EQ(run.zp0, 0x00);
    EXPECT_EQ(run.zp1, 0xC0 | ((c.x >> 4) & 7));
  }
}

// An image the program writes, booted: a floppy from a Disk II in slot 6,
// a 32 MB volume from a hard disk card in slot 7.
TEST(DiskBootBlock, TheProgramsImagesBootAndHandOn) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ART");
  write_file(dir / "ART" / "F", Bytes{1, 2, 3});
  const struct {
    const char* size;
    std::uint8_t x;
    std::vector<std::uint16_t> io;
  } cases[] = {{"140k", 0x60, {0xC0E8}}, {"32m", 0x70, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string image = std::string("ART.") + c.size + ".po";
    ASSERT_EQ(run_disk(dir.path(), {"--size", c.size, "-o", image, "ART"}).status, 0);
    std::ifstream in(dir / image, std::ios::binary);
    Bytes head(2 * kBlock, 0);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())));
    EXPECT_EQ(head, boot_sector()) << "the image starts with the loader that is run below";
    const BootRun run = boot(head, c.x, kAutostart);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.printed, kText);
    EXPECT_EQ(run.io, c.io);
    EXPECT_EQ(run.end, kSlotScan);
  }
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// FORMAT.md's listing of the loader: lines "$08xx: hh hh ...", each starting
// where the one before it ended. Returns the bytes from $0800, or an empty
// vector after a failure.
Bytes listed_bytes(const std::string& format_md) {
  const std::size_t section = format_md.find("## Boot blocks");
  if (section == std::string::npos) return {};
  const std::size_t end = format_md.find("\n## ", section + 1);
  std::istringstream lines(format_md.substr(section, end - section));
  Bytes bytes;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("$08", 0) != 0 || line.size() < 6 || line[5] != ':') continue;
    const auto address = static_cast<std::size_t>(std::stoul(line.substr(1, 4), nullptr, 16));
    EXPECT_EQ(address, kLoad + bytes.size()) << "the listing runs on without a gap: " << line;
    std::istringstream words(line.substr(6));
    for (std::string word; words >> word && word.size() == 2 && is_hex(word[0]) && is_hex(word[1]);) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

TEST(DiskBootBlock, ItsBytesAreTheOnesFormatMdWorksOut) {
  std::ifstream in(PELNOR_FORMAT_MD);
  ASSERT_TRUE(in) << PELNOR_FORMAT_MD;
  std::stringstream text;
  text << in.rdbuf();
  Bytes expected = listed_bytes(text.str());
  ASSERT_EQ(expected.size(), 0x56 + kText.size() + 1) << "code and tables to $0855, then the message and its 0";
  expected.resize(2 * kBlock, 0);  // the rest of both blocks is zero
  EXPECT_EQ(boot_sector(), expected);
}

TEST(DiskMini6502, AnOpcodeItDoesNotKnowStopsItWhereItStands) {
  Memory memory;
  memory.bytes[0xFF69] = 0x00;  // BRK, as in the monitor's own entry or empty memory
  memory.bytes[0x0300] = 0x6C;  // JMP (abs), which the loader does not use
  for (const std::uint16_t at : {0xFF69, 0x0300}) {
    Cpu cpu;
    cpu.pc = at;
    const std::string stopped = step(cpu, memory);
    EXPECT_NE(stopped, "") << at;
    EXPECT_EQ(cpu.pc, at);
    EXPECT_NE(stopped.find(at == 0xFF69 ? "opcode $00 at $FF69" : "opcode $6C at $0300"), std::string::npos) << stopped;
  }
}

// A few instructions whose flags and addressing the loader's branches lean on.
TEST(DiskMini6502, FlagsAndAddressingAreThe6502s) {
  Memory memory;
  const Bytes program{
      0xA9, 0x81,        // $0300: LDA #$81
      0x4A,              // LSR A         -> $40, carry set
      0xC9, 0x41,        // CMP #$41      $40 < $41: carry clear, negative
      0xA2, 0x00,        // LDX #$00
      0xCA,              // DEX           -> $FF, negative
      0xBD, 0x00, 0x02,  // LDA $0200,X   $02FF
      0xB1, 0x10,        // LDA ($10),Y   ($10) = $C6F0, Y = $0F: $C6FF
      0x20, 0x00, 0x04,  // JSR $0400
  };
  std::copy(program.begin(), program.end(), memory.bytes.begin() + 0x0300);
  memory.bytes[0x02FF] = 0x77;
  memory.bytes[0x10] = 0xF0;
  memory.bytes[0x11] = 0xC6;
  memory.bytes[0xC6FF] = 0x00;
  memory.bytes[0x0400] = 0x60;  // RTS
  Cpu cpu;
  cpu.pc = 0x0300;
  cpu.y = 0x0F;
  const auto run = [&](std::uint16_t until) {
    while (cpu.pc != until) ASSERT_EQ(step(cpu, memory), "");
  };
  run(0x0303);
  EXPECT_EQ(cpu.a, 0x40);
  EXPECT_TRUE(cpu.c);
  run(0x0305);
  EXPECT_FALSE(cpu.c);
  EXPECT_TRUE(cpu.n);
  run(0x0308);
  EXPECT_EQ(cpu.x, 0xFF);
  EXPECT_TRUE(cpu.n);
  run(0x030B);
  EXPECT_EQ(cpu.a, 0x77);
  run(0x030D);
  EXPECT_EQ(cpu.a, 0x00);
  EXPECT_TRUE(cpu.z);
  EXPECT_EQ(memory.io, std::vector<std::uint16_t>{}) << "$C6FF is slot ROM, not slot I/O";
  run(0x0400);
  EXPECT_EQ(cpu.sp, 0xFD);
  EXPECT_EQ(memory.bytes[0x01FF], 0x03);  // the JSR's last byte, $030F, high then low
  EXPECT_EQ(memory.bytes[0x01FE], 0x0F);
  run(0x0310);
  EXPECT_EQ(cpu.sp, 0xFF);
}

}  // namespace
}  // namespace pelnor::testing
