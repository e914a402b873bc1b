// Damaged images, each made by patching one good image, each refused by
// --check with a message of its own. The good image (1600 blocks) is laid
// out in order after the bitmap at block 6:
//   7-8      SUB, 14 files: two directory blocks (header + 14 entries, 13 a block)
//   9        SEED, 5 bytes                          entry 2 of block 7
//   10       SAP's index; 11-12 its data (1000)     entry 3 of block 7
//   13       TREE's master index; 14 index, 15-270 data; 271 index, 272-289 data (140,000 bytes)
//   290-300  F1..F11, one byte each                 F1 is entry 5 of block 7
// SUB's own entry is entry 2 of block 2.
#include <gtest/gtest.h>

#include <functional>

#include "io/bytes.hpp"
#include "fs/prodos/volume_writer.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

constexpr std::size_t kEntry = 0x27;
constexpr std::size_t kSubEntry = 4 + kEntry;        // block 2
constexpr std::size_t kSubHeader = 4;                // block 7
constexpr std::size_t kSeed = 4 + kEntry;            // block 7
constexpr std::size_t kSap = 4 + 2 * kEntry;         // block 7
constexpr std::size_t kF1 = 4 + 4 * kEntry;          // block 7

class DiskDamagedImage : public ::testing::Test {
 protected:
  static Bytes good_image() {
    static const Bytes image = [] {
      static const Bytes seed{1, 2, 3, 4, 5};
      static const Bytes sap(1000, 0x5A);
      static const Bytes tree(140000, 0x77);
      static const Bytes one{0x42};
      disk::VolumePlan plan;
      plan.name = "GOOD";
      plan.total_blocks = 1600;
      disk::PlannedDirectory sub{"SUB", {}, {}};
      sub.files.push_back({"SEED", &seed, {6, 0}, {}, {}});
      sub.files.push_back({"SAP", &sap, {6, 0}, {}, {}});
      sub.files.push_back({"TREE", &tree, {6, 0}, {}, {}});
      for (int i = 1; i <= 11; ++i) sub.files.push_back({"F" + std::to_string(i), &one, {6, 0}, {}, {}});
      plan.directories.push_back(sub);
      Bytes blocks = disk::build_volume(plan).image.blocks;
      blocks.resize(1600 * kBlock, 0);
      return blocks;
    }();
    return image;
  }
};

std::uint8_t* at(Bytes& image, std::size_t block, std::size_t offset) { return image.data() + block * kBlock + offset; }
void put16(std::uint8_t* p, unsigned value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
// Index pointer i of an index block: low byte at i, high byte at 256 + i.
void put_pointer(Bytes& image, std::size_t block, std::size_t i, unsigned value) {
  *at(image, block, i) = static_cast<std::uint8_t>(value);
  *at(image, block, 256 + i) = static_cast<std::uint8_t>(value >> 8);
}

struct DamageCase {
  const char* fault;
  std::function<void(Bytes&)> patch;
  const char* message;
};

const std::vector<DamageCase>& damage_cases() {
  static const std::vector<DamageCase> cases{
      {"data block past the end", [](Bytes& i) { put_pointer(i, 10, 0, 65520); },
       "/SUB/SAP: data block 65520 lies past the end of the volume (1600 blocks)"},
      {"tree index past the end", [](Bytes& i) { put_pointer(i, 13, 1, 0xFFFF); },
       "/SUB/TREE: index block 65535 lies past the end of the volume (1600 blocks)"},
      {"image cut short", [](Bytes& i) { i.resize(1000 * kBlock); },
       "the volume says it has 1600 blocks, the image holds 1000"},
      {"loop in a directory chain", [](Bytes& i) { put16(at(i, 8, 2), 7); },
       "/SUB: directory chain loops back to block 7"},
      {"index pointing at the bitmap", [](Bytes& i) { put_pointer(i, 10, 0, 6); },
       "/SUB/SAP: data block 6 is already used by the volume bitmap"},
      {"name length 0", [](Bytes& i) { *at(i, 7, kSeed) = 0x10; },
       "/SUB: block 7 entry 2 has a name length of 0"},
      {"name with a slash", [](Bytes& i) { *at(i, 7, kSeed + 1) = '/'; },
       "/SUB: block 7 entry 2 has a name that is not a legal ProDOS name"},
      {"block used twice", [](Bytes& i) { put16(at(i, 7, kF1 + 0x11), 9); },
       "/SUB/F1: key block 9 is already used by /SUB/SEED"},
      {"used but marked free", [](Bytes& i) { *at(i, 6, 1) |= 0x40; },  // block 9
       "block 9 is used but marked free"},
      {"marked used, nothing uses it", [](Bytes& i) { *at(i, 6, 62) &= 0xF7; },  // block 500
       "block 500 is marked used but not in use"},
      {"file count", [](Bytes& i) { put16(at(i, 7, kSubHeader + 0x21), 13); },
       "/SUB: file count says 13, the directory has 14 entries"},
      {"header pointer", [](Bytes& i) { put16(at(i, 7, kSeed + 0x25), 8); },
       "/SUB/SEED: header pointer gives block 8, its directory starts at block 7"},
      {"parent pointer", [](Bytes& i) { put16(at(i, 7, kSubHeader + 0x23), 3); },
       "/SUB: parent pointer gives block 3 entry 2, its entry is block 2 entry 2"},
      {"parent entry number", [](Bytes& i) { *at(i, 7, kSubHeader + 0x25) = 5; },
       "/SUB: parent pointer gives block 2 entry 5, its entry is block 2 entry 2"},
      {"previous-block pointer", [](Bytes& i) { put16(at(i, 8, 0), 0); },
       "/SUB: block 8 says block 0 comes before it, not 7"},
      {"blocks_used", [](Bytes& i) { put16(at(i, 7, kSap + 0x13), 5); },
       "/SUB/SAP: blocks_used says 5, the file has 3"},
      {"subdirectory key at a file's block", [](Bytes& i) { put16(at(i, 2, kSubEntry + 0x11), 9); },
       "/SUB: key block 9 holds no directory header"},
      {"subdirectory key 0", [](Bytes& i) { put16(at(i, 2, kSubEntry + 0x11), 0); },
       "/SUB: directory block 0 is already used by the boot blocks"},
      {"no volume header", [](Bytes& i) { *at(i, 2, 4) = 0x00; },
       "block 2 holds no volume directory header: not a ProDOS volume"},
  };
  return cases;
}

// ProDOS 8 writes $75 at byte $10 of a subdirectory header, GS/OS and other
// tools $76: both are healthy; anything else is only an inconsistency.
TEST_F(DiskDamagedImage, TheGoodImageChecksCleanWithEitherSubdirectoryMarker) {
  const struct {
    std::uint8_t marker;
    int status;
    const char* err;
  } cases[] = {
      {0x75, 0, ""},
      {0x76, 0, ""},
      {0x74, 1, "pelnor-disk: GOOD.po: /SUB: header byte $10 is $74, not $75 or $76\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.marker));
    TempDir dir;
    Bytes image = good_image();
    *at(image, 7, kSubHeader + 0x10) = c.marker;
    write_file(dir / "GOOD.po", image);
    const ProgramRun run = run_disk(dir.path(), {"--check", "GOOD.po"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(run.out, "GOOD.po: /GOOD: 1600 blocks, 1299 free, 14 files: no problems found\n");
    }
  }
}

TEST_F(DiskDamagedImage, EachFaultIsRefusedWithItsOwnMessage) {
  TempDir dir;
  for (const DamageCase& c : damage_cases()) {
    Bytes image = good_image();
    c.patch(image);
    write_file(dir / "BAD.po", image);
    const ProgramRun run = run_disk(dir.path(), {"--check", "BAD.po"});
    EXPECT_EQ(run.status, 1) << c.fault;
    EXPECT_NE(run.err.find("pelnor-disk: BAD.po: " + std::string(c.message) + "\n"), std::string::npos)
        << c.fault << "\n" << run.err;
  }
}

TEST_F(DiskDamagedImage, ListAndExtractNeverCrashAndKeepToTheirFolder) {
  TempDir dir;
  for (const DamageCase& c : damage_cases()) {
    Bytes image = good_image();
    c.patch(image);
    write_file(dir / "BAD.po", image);
    const ProgramRun list = run_disk(dir.path(), {"--list", "BAD.po"});
    EXPECT_GE(list.status, 0) << c.fault;
    const ProgramRun extract = run_disk(dir.path(), {"--extract", "BAD.po", "out"});
    EXPECT_GE(extract.status, 0) << c.fault;
    // An image that cannot be read at all makes no folder; one that can
    // puts everything it extracts into "out", and nothing beside it.
    std::vector<std::string> expected{"BAD.po"};
    if (std::filesystem::exists(dir / "out")) expected.push_back("out");
    EXPECT_EQ(entries_of(dir.path()), expected) << c.fault;
    if (extract.status == 1 && !std::filesystem::exists(dir / "out")) {
      EXPECT_NE(extract.err.find("pelnor-disk: BAD.po: "), std::string::npos) << c.fault;
    }
    std::filesystem::remove_all(dir / "out");
  }
}

TEST_F(DiskDamagedImage, ADamagedFileIsLeftOutAndTheRestExtracted) {
  TempDir dir;
  Bytes image = good_image();
  const char escape[] = {'.', '.', '/', 'E'};  // SEED renamed "../E"
  std::copy(escape, escape + 4, at(image, 7, kSeed + 1));
  put_pointer(image, 10, 0, 6);  // SAP's first data block is the bitmap
  write_file(dir / "BAD.po", image);
  const ProgramRun run = run_disk(dir.path(), {"--extract", "BAD.po", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not a legal ProDOS name"), std::string::npos) << run.err;
  const std::map<std::string, Bytes> files = tree_of(dir / "out");
  EXPECT_EQ(files.count("SUB/SAP"), 0u);
  EXPECT_EQ(files.at("SUB/TREE"), Bytes(140000, 0x77));
  EXPECT_EQ(files.at("SUB/F11"), Bytes{0x42});
  EXPECT_EQ(files.size(), 12u);  // TREE and F1..F11
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"BAD.po", "out"}));
}

// Names read from an image are printed with every byte outside 0x20-0x7E
// as \xNN, so no image can send control codes to a terminal.
TEST_F(DiskDamagedImage, NameBytesThatCannotBePrintedAreShownInHex) {
  const struct {
    const char* fault;
    std::size_t block, offset;
    Bytes name;
    const char* mode;
    bool on_stderr;
    const char* shown;
  } cases[] = {
      {"volume name", 2, 4 + 1, {'G', 0x1B, 'O', 0xC3}, "--list", false, "/G\\x1BO\\xC3: 1600 blocks, 1299 free\n"},
      {"subdirectory header", 7, kSubHeader + 1, {'S', 0x07, 'B'}, "--check", true,
       "pelnor-disk: BAD.po: /SUB: its header names it S\\x07B\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Bytes image = good_image();
    std::copy(c.name.begin(), c.name.end(), at(image, c.block, c.offset));
    write_file(dir / "BAD.po", image);
    const ProgramRun run = run_disk(dir.path(), {c.mode, "BAD.po"});
    EXPECT_EQ(run.status, 1);
    const std::string& text = c.on_stderr ? run.err : run.out;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    for (const std::string* stream : {&run.out, &run.err}) {
      for (const char ch : *stream) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(ch == '\n' || (byte >= 0x20 && byte <= 0x7E)) << "byte " << unsigned{byte};
      }
    }
  }
}

// A 2IMG header of `format` before `length` bytes of zeros, the length in it.
Bytes two_img_of_format(std::uint8_t format, std::size_t length) {
  Bytes b(64 + length, 0);
  std::copy_n("2IMG", 4, b.begin());
  b[0x0C] = format;
  b[0x18] = 64;  // the data offset
  disk::put32(b.data() + 0x1C, static_cast<std::uint32_t>(length));
  return b;
}

TEST_F(DiskDamagedImage, NotAnImageAtAll) {
  TempDir dir;
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"EMPTY.po", {}, "the image holds 0 blocks, too few for a ProDOS volume"},
      {"SHORT.po", Bytes(100, 0), "size is not a whole number of 512-byte blocks"},
      {"NIB.2mg", two_img_of_format(2, 232960), "2IMG image holds a disk's nibbles, not its blocks"},
      {"ODD.2mg", two_img_of_format(7, 280 * kBlock), "2IMG image format 7 is neither ProDOS nor DOS sector order"},
      {"DOS.2mg", two_img_of_format(0, 1600 * kBlock),
       "2IMG image in DOS sector order holds 819200 bytes; DOS order is read for a 140K disk (143360 bytes) only"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    const ProgramRun run = run_disk(dir.path(), {"--check", c.name});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "pelnor-disk: " + std::string(c.name) + ": " + c.message + "\n") << c.name;
  }
}

}  // namespace
}  // namespace pelnor::testing
