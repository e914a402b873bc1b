// The reader on disks as DOS and other tools leave them, built by hand:
// deleted and locked files, text, holes, a catalog chained in another
// order, a disk that boots DOS; and on images that are no DOS 3.3 disk.
#include <gtest/gtest.h>

#include <random>

#include "fs/dos33/catalog.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;

d33::Catalog read_clean(const Bytes& image) {
  d33::Catalog catalog = d33::read_catalog(image);
  EXPECT_TRUE(catalog.found);
  // Each problem becomes its own test failure, but the catalog is still returned so the test's
  // later checks run.
  for (const d33::Problem& p : catalog.problems) ADD_FAILURE() << p.text;
  return catalog;
}

// Text as DOS writes it: bit 7 set, lines ended by $8D, the file by $00.
Bytes dos_text(const std::string& text) {
  Bytes bytes;
  // A newline becomes $8D ('\r' | $80), matching DOS's line end; every other character just gains
  // bit 7.
  for (const char c : text) bytes.push_back(static_cast<std::uint8_t>((c == '\n' ? '\r' : c) | 0x80));
  bytes.push_back(0);
  return bytes;
}

TEST(DiskDos33Reader, DeletedEntriesAreListedAsDeleted) {
  HandDisk disk;
  // DELETE keeps the list's track in the name's last byte, puts $FF in its
  // place and frees the file's sectors.
  disk.put_entry(0, "OLD PICTURE", 0x04, {18, 15}, 4);
  // Byte $20 is the name's 30th byte; the reader is expected to recover list 18/15 from it once
  // $FF covers the track.
  disk.entry(0)[0x20] = 18;
  disk.entry(0)[0x00] = 0xFF;
  // A live entry after the deleted one checks that reading carries on past it.
  disk.put_file(1, "NEW", 0x04, {19, 15}, {{19, 14}}, binary_stored(0x5800, counting(10)));
  const d33::Catalog catalog = read_clean(disk.image);
  ASSERT_EQ(catalog.entries.size(), 2u);
  const d33::Entry& old = catalog.entries[0];
  EXPECT_TRUE(old.deleted);
  EXPECT_FALSE(old.readable);
  EXPECT_EQ(old.name, "OLD PICTURE");
  EXPECT_EQ(old.list, (TrackSector{18, 15}));
  EXPECT_EQ(old.sectors, 4);
  EXPECT_TRUE(d33::file_contents(old, disk.image).empty());
  EXPECT_FALSE(catalog.entries[1].deleted);
  EXPECT_EQ(d33::file_contents(catalog.entries[1], disk.image), counting(10));
}

TEST(DiskDos33Reader, LockedTextFileUpToItsEnd) {
  HandDisk disk;
  Bytes text = dos_text("HELLO\nWORLD\n");
  Bytes stored = text;
  stored.push_back(0xC1);  // what lies past the $00 is not the file's
  // Type byte $80 is a locked text file; the stored $C1 after the $00 must not appear in the
  // contents.
  disk.put_file(0, "README", 0x80, {18, 15}, {{18, 14}}, stored);
  const d33::Catalog catalog = read_clean(disk.image);
  ASSERT_EQ(catalog.entries.size(), 1u);
  const d33::Entry& e = catalog.entries[0];
  EXPECT_TRUE(e.locked);
  EXPECT_EQ(e.type_letter, 'T');
  EXPECT_FALSE(e.length.has_value());
  // The $00 ends the file but is not part of what file_contents returns.
  text.pop_back();
  EXPECT_EQ(d33::file_contents(e, disk.image), text);
}

TEST(DiskDos33Reader, HoleInATrackSectorListReadsAsZeros) {
  HandDisk disk;
  // 608 data bytes plus the 4-byte header make 612 stored: the first sector holds the header and
  // 252 data bytes, the hole stands for the next 256, and the third sector takes the last 100.
  Bytes data = counting(252 + 256 + 100, 5);
  std::fill(data.begin() + 252, data.begin() + 252 + 256, 0);  // what the hole holds
  const Bytes stored = binary_stored(0x4000, data);
  disk.put_list({18, 15}, {{18, 14}, {0, 0}, {18, 12}});
  disk.put_data({18, 14}, Bytes(stored.begin(), stored.begin() + 256));
  disk.put_data({18, 12}, Bytes(stored.begin() + 512, stored.end()));
  disk.put_entry(0, "SPARSE", 0x04, {18, 15}, 3);  // the hole takes no sector
  const d33::Catalog catalog = read_clean(disk.image);
  const d33::Entry& e = catalog.entries.at(0);
  EXPECT_EQ(e.data, (std::vector<TrackSector>{{18, 14}, {0, 0}, {18, 12}}));
  EXPECT_EQ(e.address, 0x4000);
  EXPECT_EQ(d33::file_contents(e, disk.image), data);
}

TEST(DiskDos33Reader, ApplesoftAndIntegerLengths) {
  HandDisk disk;
  const Bytes program = counting(300, 40);
  Bytes stored(2 + program.size());
  // A two-byte length, low byte first; the 302 stored bytes need two data sectors.
  stored[0] = 0x2C;  // 300
  stored[1] = 0x01;
  std::copy(program.begin(), program.end(), stored.begin() + 2);
  disk.put_file(0, "HELLO", 0x02, {18, 15}, {{18, 14}, {18, 13}}, stored);
  // Length 2 keeps $11 $22 and drops the trailing $33.
  disk.put_file(1, "INT", 0x01, {19, 15}, {{19, 14}}, {0x02, 0x00, 0x11, 0x22, 0x33});
  const d33::Catalog catalog = read_clean(disk.image);
  ASSERT_EQ(catalog.entries.size(), 2u);
  EXPECT_EQ(catalog.entries[0].type_letter, 'A');
  EXPECT_EQ(catalog.entries[0].length, 300);
  EXPECT_EQ(d33::file_contents(catalog.entries[0], disk.image), program);
  EXPECT_EQ(catalog.entries[1].type_letter, 'I');
  EXPECT_EQ(d33::file_contents(catalog.entries[1], disk.image), (Bytes{0x11, 0x22}));
}

TEST(DiskDos33Reader, CatalogChainedInAnotherOrder) {
  HandDisk disk;
  // The chain now starts at 17/1 and runs upward, and 17/15 links to 0/0.
  disk.vtoc()[0x02] = 1;  // 17/1 first, then upward to 17/15
  for (std::uint8_t s = 1; s <= 15; ++s) {
    disk.sector({17, s})[1] = s < 15 ? 17 : 0;
    disk.sector({17, s})[2] = static_cast<std::uint8_t>(s < 15 ? s + 1 : 0);
  }
  // Seven entries fill 17/1; the eighth is the first of 17/2.
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t track = static_cast<std::uint8_t>(18 + i);
    disk.put_file(i, "F" + std::to_string(i), 0x04, {track, 15}, {{track, 14}},
                  binary_stored(0x0800, counting(i + 1)));
    const std::uint8_t* from = disk.entry(i);
    // Entries written in the standard places are moved to 17/(1 + i / 7), slot i % 7. Example:
    // entry 7 goes from 17/14 to the first slot of 17/2.
    std::uint8_t* to = disk.sector({17, static_cast<std::uint8_t>(1 + i / 7)}) + 0x0B + (i % 7) * 35;
    std::copy(from, from + 35, to);
    // Clearing the original keeps each file named only once in the chain.
    std::fill(disk.entry(i), disk.entry(i) + 35, 0);
  }
  const d33::Catalog catalog = read_clean(disk.image);
  ASSERT_EQ(catalog.entries.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(catalog.entries[i].name, "F" + std::to_string(i));
    EXPECT_EQ(d33::file_contents(catalog.entries[i], disk.image), counting(i + 1));
  }
}

TEST(DiskDos33Reader, EntriesAfterOneNeverUsedAreNotRead) {
  HandDisk disk;
  disk.put_file(0, "SEEN", 0x04, {18, 15}, {{18, 14}}, binary_stored(0, {}));
  // Entry 1 never used; entry 2 as DOS would never find it.
  disk.put_entry(2, "UNSEEN", 0x04, {19, 15}, 2);
  // Entry 1 is left all zero, so the read stops there; UNSEEN's list 19/15 is never written, yet
  // the catalog must still come out clean.
  const d33::Catalog catalog = d33::read_catalog(disk.image);
  ASSERT_EQ(catalog.entries.size(), 1u);
  EXPECT_EQ(catalog.entries[0].name, "SEEN");
  EXPECT_TRUE(catalog.clean());
}

TEST(DiskDos33Reader, BootableDosDiskWithItsTracksUsed) {
  HandDisk disk(true);
  disk.put_file(0, "HELLO", 0x02, {18, 15}, {{18, 14}}, {0x01, 0x00, 0x00});
  const d33::Catalog catalog = read_clean(disk.image);
  // 560 sectors less 4 used tracks of 16 is 496; the file's list and data sector take 2 more.
  EXPECT_EQ(catalog.free_sectors, 496u - 2u);  // 560 less tracks 0-2 and 17, less the file
  ASSERT_EQ(catalog.entries.size(), 1u);
}

TEST(DiskDos33Reader, LenientWhereOtherToolsDiffer) {
  for (const std::uint8_t release : {1, 2, 3}) {
    HandDisk disk;
    disk.vtoc()[0x03] = release;
    // recognise returns an empty string when it accepts the image.
    disk.vtoc()[0x00] = 0x04;  // what some disks hold in the unused first byte
    // Byte $3A + 4t is the third of track t's four bitmap bytes, which the bitmap helpers never
    // use.
    disk.vtoc()[0x3A + 4 * 20] = 0xAB;  // and in a track's two unused bitmap bytes
    EXPECT_EQ(d33::recognise(disk.image), "") << "release " << int(release);
    const d33::Catalog catalog = read_clean(disk.image);
    EXPECT_EQ(catalog.release, release);
  }
}

struct NotDosCase {
  const char* what;
  void (*patch)(Bytes&);
  const char* message;
};

TEST(DiskDos33Reader, RecognisesOnlyADos33Vtoc) {
  // $11000 is the VTOC offset, so each patch changes one VTOC field of an otherwise valid disk.
  const NotDosCase cases[] = {
      {"short image", [](Bytes& i) { i.pop_back(); },
       "the image holds 143359 bytes; a DOS 3.3 disk image holds 143,360"},
      {"ProDOS-sized 800K", [](Bytes& i) { i.resize(819200); },
       "the image holds 819200 bytes; a DOS 3.3 disk image holds 143,360"},
      {"catalog on track 0", [](Bytes& i) { i[0x11000 + 1] = 0; },
       "no DOS 3.3 VTOC at track 17 sector 0: its first catalog sector, track 0 sector 15, is not on tracks 1-34"},
      {"catalog past the disk", [](Bytes& i) { i[0x11000 + 2] = 16; },
       "no DOS 3.3 VTOC at track 17 sector 0: its first catalog sector, track 17 sector 16, is not on tracks 1-34"},
      {"release 0", [](Bytes& i) { i[0x11000 + 3] = 0; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives DOS release 0, not 1, 2 or 3"},
      {"release 4", [](Bytes& i) { i[0x11000 + 3] = 4; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives DOS release 4, not 1, 2 or 3"},
      {"pairs", [](Bytes& i) { i[0x11000 + 0x27] = 0; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives 0 pairs a T/S list, not 122"},
      {"40 tracks", [](Bytes& i) { i[0x11000 + 0x34] = 40; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives 40 tracks of 16 sectors, not 35 of 16"},
      {"13 sectors", [](Bytes& i) { i[0x11000 + 0x35] = 13; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives 35 tracks of 13 sectors, not 35 of 16"},
      {"512-byte sectors", [](Bytes& i) { i[0x11000 + 0x37] = 2; },
       "no DOS 3.3 VTOC at track 17 sector 0: it gives 512 bytes a sector, not 256"},
      {"all zeros", [](Bytes& i) { std::fill(i.begin(), i.end(), 0); },
       "no DOS 3.3 VTOC at track 17 sector 0: its first catalog sector, track 0 sector 0, is not on tracks 1-34"},
  };
  for (const NotDosCase& c : cases) {
    HandDisk disk;
    c.patch(disk.image);
    EXPECT_EQ(d33::recognise(disk.image), c.message) << c.what;
    const d33::Catalog catalog = d33::read_catalog(disk.image);
    EXPECT_FALSE(catalog.found) << c.what;
    // A rejected image must give exactly one problem, flagged as damage, with the same text
    // recognise returned.
    ASSERT_EQ(catalog.problems.size(), 1u) << c.what;
    EXPECT_TRUE(catalog.problems[0].damage);
    EXPECT_EQ(catalog.problems[0].text, c.message);
  }
}

// Noise behind a valid VTOC: the read ends, and keeps no more than the disk
// can name (every sector a catalog sector of 7 entries at most).
TEST(DiskDos33Reader, NoiseEndsInBoundedReport) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    HandDisk disk;
    std::mt19937 random(seed);
    // Only the VTOC's first $38 bytes are put back; the bitmap and every other sector stay random.
    Bytes vtoc(disk.vtoc(), disk.vtoc() + 0x38);
    // Odd seeds keep every byte below 35, so they look like valid track numbers and the chains run
    // further; even seeds use the full byte range.
    for (auto& b : disk.image) b = static_cast<std::uint8_t>(random() % (seed % 2 ? 35 : 256));
    std::copy(vtoc.begin(), vtoc.end(), disk.vtoc());
    const d33::Catalog catalog = d33::read_catalog(disk.image);
    EXPECT_TRUE(catalog.found);
    // Bounded by 560 sectors each read as a catalog sector of at most 7 entries.
    EXPECT_LE(catalog.entries.size(), 560u * 7u);
    EXPECT_LE(catalog.problems.size(), 560u * 7u * 10u + 35u * 16u);
    for (const d33::Entry& e : catalog.entries) {
      if (e.readable) {
        // stored_bytes gives 256 bytes for each pair, holes included.
        EXPECT_EQ(d33::stored_bytes(e, disk.image).size(), e.data.size() * 256);
      }
    }
  }
}

}  // namespace
}  // namespace pelnor::testing::dos33
