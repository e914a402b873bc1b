// The bytes of a tiny disk worked out by hand from the format's facts: one
// B file of 576 bytes at $5800 (580 bytes stored: 3 data sectors and a
// T/S list), the first file on a fresh disk. DOS takes track 18 (the one
// after the catalog's, going forward), the list at sector 15 and the data
// at 14, 13, 12, and gives the rest of track 18 back when the file closes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "fs/dos33/boot_sector.hpp"
#include "fs/dos33/catalog.hpp"
#include "fs/dos33/disk_writer.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;

Bytes tiny_disk() {
  d33::FileToWrite file{"PIC", d33::type::kBinary, binary_stored(0x5800, counting(576, 7))};
  const d33::DiskWriteResult result = d33::write_disk(254, {file});
  EXPECT_TRUE(result.written) << result.problem;
  return result.image;
}

const std::uint8_t* at(const Bytes& image, int track, int sector) { return image.data() + (track * 16 + sector) * 256; }

TEST(DiskDos33Layout, TinyDiskVtocBytes) {
  const Bytes image = tiny_disk();
  ASSERT_EQ(image.size(), 143360u);
  const std::uint8_t* v = at(image, 17, 0);
  const Bytes head(v, v + 0x38);
  Bytes expected(0x38, 0);
  expected[0x01] = 0x11;  // first catalog sector 17/15
  expected[0x02] = 0x0F;
  expected[0x03] = 0x03;  // DOS release 3
  expected[0x06] = 0xFE;  // volume 254
  expected[0x27] = 0x7A;  // 122 pairs a list
  expected[0x30] = 0x12;  // last allocated on track 18...
  expected[0x31] = 0x01;  // ...going forward
  expected[0x34] = 0x23;  // 35 tracks
  expected[0x35] = 0x10;  // 16 sectors
  expected[0x36] = 0x00;  // 256 bytes
  expected[0x37] = 0x01;
  EXPECT_EQ(head, expected);

  for (int t = 0; t < 35; ++t) {
    const Bytes map(v + 0x38 + 4 * t, v + 0x3C + 4 * t);
    Bytes want{0xFF, 0xFF, 0x00, 0x00};                  // free
    if (t == 0 || t == 17) want = {0x00, 0x00, 0x00, 0x00};  // boot track, catalog track
    if (t == 18) want = {0x0F, 0xFF, 0x00, 0x00};        // sectors 15-12 used
    EXPECT_EQ(map, want) << "track " << t;
  }
  EXPECT_TRUE(std::all_of(v + 0xC4, v + 256, [](std::uint8_t b) { return b == 0; }));
}

TEST(DiskDos33Layout, TinyDiskCatalogEntryAndChain) {
  const Bytes image = tiny_disk();
  ASSERT_EQ(image.size(), 143360u);
  const std::uint8_t* first = at(image, 17, 15);
  Bytes entry{0x12, 0x0F, 0x04, 0xD0, 0xC9, 0xC3};  // list at 18/15, B, "PIC"
  entry.resize(0x21, 0xA0);                          // padded with spaces, bit 7 set
  entry.push_back(0x04);                             // 4 sectors
  entry.push_back(0x00);
  EXPECT_EQ(Bytes(first + 0x0B, first + 0x0B + 35), entry);
  EXPECT_TRUE(std::all_of(first + 0x0B + 35, first + 256, [](std::uint8_t b) { return b == 0; }));
  for (int s = 15; s >= 1; --s) {
    const std::uint8_t* c = at(image, 17, s);
    EXPECT_EQ(c[1], s > 1 ? 17 : 0) << "sector " << s;
    EXPECT_EQ(c[2], s > 1 ? s - 1 : 0) << "sector " << s;
  }
}

TEST(DiskDos33Layout, TinyDiskTrackSectorListAndData) {
  const Bytes image = tiny_disk();
  ASSERT_EQ(image.size(), 143360u);
  Bytes list(256, 0);
  list[0x0C] = 0x12;  // data: 18/14, 18/13, 18/12
  list[0x0D] = 0x0E;
  list[0x0E] = 0x12;
  list[0x0F] = 0x0D;
  list[0x10] = 0x12;
  list[0x11] = 0x0C;
  EXPECT_EQ(Bytes(at(image, 18, 15), at(image, 18, 16)), list);

  const Bytes stored = binary_stored(0x5800, counting(576, 7));
  EXPECT_EQ(stored[0], 0x00);
  EXPECT_EQ(stored[1], 0x58);
  EXPECT_EQ(stored[2], 0x40);
  EXPECT_EQ(stored[3], 0x02);
  EXPECT_EQ(Bytes(at(image, 18, 14), at(image, 18, 15)), Bytes(stored.begin(), stored.begin() + 256));
  EXPECT_EQ(Bytes(at(image, 18, 13), at(image, 18, 14)), Bytes(stored.begin() + 256, stored.begin() + 512));
  Bytes last(stored.begin() + 512, stored.end());  // 68 bytes, then zeros
  last.resize(256, 0);
  EXPECT_EQ(Bytes(at(image, 18, 12), at(image, 18, 13)), last);
  EXPECT_TRUE(std::all_of(at(image, 18, 0), at(image, 18, 12), [](std::uint8_t b) { return b == 0; }));
}

TEST(DiskDos33Layout, TinyDiskReadsBack) {
  const Bytes image = tiny_disk();
  ASSERT_EQ(image.size(), 143360u);
  const d33::Catalog catalog = d33::read_catalog(image);
  ASSERT_TRUE(catalog.found);
  EXPECT_TRUE(catalog.clean()) << catalog.problems.front().text;
  EXPECT_EQ(catalog.volume, 254);
  EXPECT_EQ(catalog.free_sectors, 528u - 4u);
  ASSERT_EQ(catalog.entries.size(), 1u);
  const d33::Entry& e = catalog.entries[0];
  EXPECT_EQ(e.name, "PIC");
  EXPECT_EQ(e.type_letter, 'B');
  EXPECT_EQ(e.sectors, 4);
  EXPECT_EQ(e.list, (TrackSector{18, 15}));
  EXPECT_EQ(e.address, 0x5800);
  EXPECT_EQ(e.length, 576);
  EXPECT_EQ(d33::file_contents(e, image), counting(576, 7));
}

// The boot sector's bytes as FORMAT.md lists them: the lines "$08xx: bytes
// mnemonic" of its disassembly, then the message.
Bytes documented_boot_code() {
  std::ifstream in(PELNOR_DOS33_FORMAT_MD);
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  EXPECT_FALSE(doc.empty()) << PELNOR_DOS33_FORMAT_MD;
  const std::regex line(R"(\n\$(08[0-9A-F]{2}): ((?:[0-9A-F]{2} )+))");
  Bytes code;
  std::size_t expected_at = 0x0800;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), line); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(std::stoul((*it)[1].str(), nullptr, 16), expected_at) << "the listing skips or repeats an address";
    std::istringstream bytes((*it)[2].str());
    std::string byte;
    while (bytes >> byte) code.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    expected_at = 0x0800 + code.size();
  }
  return code;
}

TEST(DiskDos33Layout, BootSectorIsTheDocumentedProgram) {
  const auto sector = d33::boot_sector();
  const Bytes code = documented_boot_code();
  ASSERT_EQ(code.size(), 0x1Du);  // $0800-$081C, the message at $081D
  EXPECT_EQ(Bytes(sector.begin(), sector.begin() + 0x1D), code);
  EXPECT_EQ(sector[0], 0x01);  // the ROM loads one sector

  std::string message;
  std::size_t i = 0x1D;
  for (; sector[i] != 0; ++i) {
    EXPECT_TRUE(sector[i] & 0x80) << "byte " << i;
    message += static_cast<char>(sector[i] & 0x7F);
  }
  EXPECT_EQ(message, "THIS DISK HOLDS PICTURES, NOT DOS");
  EXPECT_TRUE(std::all_of(sector.begin() + static_cast<std::ptrdiff_t>(i), sector.end(),
                          [](std::uint8_t b) { return b == 0; }));

  const Bytes image = tiny_disk();
  ASSERT_EQ(image.size(), 143360u);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 256), Bytes(sector.begin(), sector.end()));
}

// The branches and the message pointer, worked out from the addresses.
TEST(DiskDos33Layout, BootSectorBranchesLandOnTheirTargets) {
  const auto s = d33::boot_sector();
  auto target = [&](std::size_t at) { return 0x0800 + at + 2 + static_cast<std::int8_t>(s[at + 1]); };
  EXPECT_EQ(s[0x12], 0xF0);  // BEQ to the wait loop
  EXPECT_EQ(target(0x12), 0x081Au);
  EXPECT_EQ(s[0x18], 0xD0);  // BNE back to the load
  EXPECT_EQ(target(0x18), 0x080Fu);
  EXPECT_EQ(s[0x0F], 0xB9);  // LDA abs,Y of the message
  EXPECT_EQ(s[0x10] | s[0x11] << 8, 0x081D);
  EXPECT_EQ(s[0x1A], 0x4C);  // JMP to itself
  EXPECT_EQ(s[0x1B] | s[0x1C] << 8, 0x081A);
}

}  // namespace
}  // namespace pelnor::testing::dos33
