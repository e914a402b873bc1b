// Damaged disks, each made by patching one good hand-made disk, each
// reported with a message of its own. The good disk:
//   17/0        VTOC; 17/15 down to 17/1 the catalog
//   18/15       PIC's T/S list; 18/14, 18/13, 18/12 its data (B, 576 bytes at $5800)
//   19/15       NOTE's T/S list; 19/14 its data (T)
#include <gtest/gtest.h>

#include <functional>

#include "fs/dos33/catalog.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;

// Every case starts from this disk. PIC is a B file whose stored bytes, a four-byte header and 576
// counting bytes, fill 580 of its three data sectors' 768. NOTE is a T file that reads back as its
// three text bytes, without the $00 after them.
HandDisk good_disk() {
  HandDisk disk;
  disk.put_file(0, "PIC", 0x04, {18, 15}, {{18, 14}, {18, 13}, {18, 12}}, binary_stored(0x5800, counting(576)));
  disk.put_file(1, "NOTE", 0x00, {19, 15}, {{19, 14}}, {0xC8, 0xC9, 0x8D, 0x00});
  return disk;
}

// Gives the j-th track/sector pair of a T/S list sector: pairs start at byte $0C, two bytes each,
// track first. In PIC's list at 18/15, j 0, 1 and 2 are bytes $0C, $0E and $10, holding 18/14,
// 18/13 and 18/12; j 121 ends at byte $FF, the sector's last.
std::uint8_t* pair(HandDisk& disk, TrackSector list, std::size_t j) { return disk.sector(list) + 0x0C + 2 * j; }
void set_pair(HandDisk& disk, TrackSector list, std::size_t j, TrackSector to) {
  pair(disk, list, j)[0] = to.track;
  pair(disk, list, j)[1] = to.sector;
}

// One patch and what the reader must say of it. damage tells whether that problem counts as
// damage, which damaged() must then report; unreadable names the one entry expected to read as
// unreadable with empty contents, or is nullptr when every entry still reads.
struct DamageCase {
  const char* fault;
  std::function<void(HandDisk&)> patch;
  bool damage;
  const char* message;
  const char* unreadable;  // the file left out, if any
};

// Built once and shared by the two tests below. A catalog sector's bytes 1-2 give the next catalog
// sector, so pointing 17/14 at sector 15 loops back to the first. An entry's bytes 0-1 give its
// T/S list, byte 2 its type and $21 its sector count. A B file's first data sector holds its
// length at bytes 2-3: $03E8 is 1000, against 3 × 256 − 4 = 764.
const std::vector<DamageCase>& damage_cases() {
  static const std::vector<DamageCase> cases{
      {"catalog loop", [](HandDisk& d) { d.sector({17, 14})[2] = 15; }, true,
       "the catalog: its chain loops back to track 17 sector 15", nullptr},
      {"catalog sector outside the disk", [](HandDisk& d) { d.sector({17, 14})[2] = 16; }, true,
       "the catalog: catalog sector track 17 sector 16 lies outside the disk (35 tracks of 16 sectors)", nullptr},
      {"catalog chained into the VTOC", [](HandDisk& d) { d.sector({17, 14})[2] = 0; }, true,
       "the catalog: catalog sector track 17 sector 0 is already used by the VTOC", nullptr},
      {"T/S list loop", [](HandDisk& d) { d.sector({18, 15})[1] = 18, d.sector({18, 15})[2] = 15; }, true,
       "PIC: its T/S list chain loops back to track 18 sector 15", "PIC"},
      {"T/S list chained into its own data", [](HandDisk& d) { d.sector({18, 15})[1] = 18, d.sector({18, 15})[2] = 13; },
       true, "PIC: T/S list sector track 18 sector 13 is used twice by it", "PIC"},
      {"data track outside the disk", [](HandDisk& d) { set_pair(d, {18, 15}, 1, {40, 2}); }, true,
       "PIC: data sector track 40 sector 2 lies outside the disk (35 tracks of 16 sectors)", "PIC"},
      {"data sector outside the disk", [](HandDisk& d) { set_pair(d, {18, 15}, 1, {18, 16}); }, true,
       "PIC: data sector track 18 sector 16 lies outside the disk (35 tracks of 16 sectors)", "PIC"},
      {"T/S list outside the disk", [](HandDisk& d) { d.entry(1)[0] = 35; }, true,
       "NOTE: T/S list sector track 35 sector 15 lies outside the disk (35 tracks of 16 sectors)", "NOTE"},
      {"a sector used by two files", [](HandDisk& d) { set_pair(d, {19, 15}, 0, {18, 14}); }, true,
       "NOTE: data sector track 18 sector 14 is already used by PIC", "NOTE"},
      {"a sector used twice by one file", [](HandDisk& d) { set_pair(d, {18, 15}, 2, {18, 14}); }, true,
       "PIC: data sector track 18 sector 14 is used twice by it", "PIC"},
      {"data in the catalog", [](HandDisk& d) { set_pair(d, {19, 15}, 0, {17, 3}); }, true,
       "NOTE: data sector track 17 sector 3 is already used by the catalog", "NOTE"},
      {"T/S list in the VTOC", [](HandDisk& d) { d.entry(1)[0] = 17, d.entry(1)[1] = 0; }, true,
       "NOTE: T/S list sector track 17 sector 0 is already used by the VTOC", "NOTE"},
      {"B length past its data", [](HandDisk& d) { d.sector({18, 14})[2] = 0xE8, d.sector({18, 14})[3] = 0x03; }, true,
       "PIC: its header gives a length of 1000 bytes, its 3 data sectors hold 764 after the header", "PIC"},
      {"A file without data for its length", [](HandDisk& d) { d.entry(1)[2] = 0x02, set_pair(d, {19, 15}, 0, {}); },
       true, "NOTE: it has no data sector for its 2-byte header", "NOTE"},
      {"a list of pointers to nowhere",
       [](HandDisk& d) {
         // All 122 pairs the list sector holds point at tracks 50 to 59, each outside the disk;
         // the message counts the 114 refusals beyond the eight named before it.
         for (std::size_t j = 0; j < 122; ++j) set_pair(d, {19, 15}, j, {static_cast<std::uint8_t>(50 + j % 10), 1});
       },
       true, "NOTE: and 114 more of its sectors are refused", "NOTE"},
      {"used but free", [](HandDisk& d) { d.mark_free({18, 13}); }, false,
       "track 18 sector 13 is used but marked free", nullptr},
      {"used but free, a run", [](HandDisk& d) { d.mark_free({18, 15}), d.mark_free({18, 14}); }, false,
       "track 18 sectors 14-15 are used but marked free", nullptr},
      {"free but unused", [](HandDisk& d) { for (std::uint8_t s = 0; s < 16; ++s) d.mark_used({20, s}); }, false,
       "track 20 sectors 0-15 are marked used but not in use", nullptr},
      {"catalog sector marked free", [](HandDisk& d) { d.mark_free({17, 9}); }, false,
       "track 17 sector 9 is used but marked free", nullptr},
      {"sector count", [](HandDisk& d) { d.entry(0)[0x21] = 5; }, false,
       "PIC: the catalog says 5 sectors, the file has 4", nullptr},
      {"T/S list's file sector", [](HandDisk& d) { d.sector({18, 15})[5] = 7; }, false,
       "PIC: T/S list sector track 18 sector 15 says it starts at file sector 7, not 0", nullptr},
  };
  return cases;
}

// Guards every case below, since a problem found here would already be on the unpatched disk. Each
// problem gets its own ADD_FAILURE, so all of them show at once.
TEST(DiskDos33Damage, TheGoodDiskIsClean) {
  HandDisk disk = good_disk();
  const d33::Catalog catalog = d33::read_catalog(disk.image);
  ASSERT_TRUE(catalog.found);
  for (const d33::Problem& p : catalog.problems) ADD_FAILURE() << p.text;
  ASSERT_EQ(catalog.entries.size(), 2u);
  EXPECT_EQ(d33::file_contents(catalog.entries[0], disk.image), counting(576));
  EXPECT_EQ(d33::file_contents(catalog.entries[1], disk.image), (Bytes{0xC8, 0xC9, 0x8D}));
}

// A fresh good disk is made for each case, so no patch carries over. One fault can bring further
// problems with it, so the message is looked for among all of them.
TEST(DiskDos33Damage, EachFaultHasItsMessage) {
  for (const DamageCase& c : damage_cases()) {
    HandDisk disk = good_disk();
    c.patch(disk);
    const d33::Catalog catalog = d33::read_catalog(disk.image);
    ASSERT_TRUE(catalog.found) << c.fault;
    const auto it = std::find_if(catalog.problems.begin(), catalog.problems.end(),
                                 [&](const d33::Problem& p) { return p.text == c.message; });
    // gtest streams this message only when the assertion fails, so the lambda runs then and lists
    // every problem text found, for comparison with the one expected.
    ASSERT_NE(it, catalog.problems.end()) << c.fault << ": no \"" << c.message << "\" in\n"
                                          << [&] {
                                               std::string all;
                                               for (const d33::Problem& p : catalog.problems) all += p.text + "\n";
                                               return all;
                                             }();
    EXPECT_EQ(it->damage, c.damage) << c.fault;
    EXPECT_EQ(catalog.damaged(), c.damage) << c.fault;
    for (const d33::Entry& e : catalog.entries) {
      // Only the entry named by unreadable may fail to read, and its contents must then be empty.
      // In the bitmap and count cases, PIC and NOTE must both still read.
      const bool left_out = c.unreadable != nullptr && e.name == c.unreadable;
      EXPECT_EQ(e.readable, !left_out) << c.fault << ": " << e.name;
      EXPECT_EQ(d33::file_contents(e, disk.image).empty(), left_out) << c.fault << ": " << e.name;
    }
  }
}

// The messages differ from case to case: each fault is told apart.
TEST(DiskDos33Damage, MessagesAreDistinct) {
  std::set<std::string> seen;
  // insert returns false in second for a message already seen, which flags two faults that could
  // not be told apart.
  for (const DamageCase& c : damage_cases()) EXPECT_TRUE(seen.insert(c.message).second) << c.message;
}

}  // namespace
}  // namespace pelnor::testing::dos33
