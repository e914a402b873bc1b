// Disks written and read back: picture copies as B files at $5800, files
// at the edges of a sector and of a T/S list, the order DOS allocates in,
// and disks too full to write.
#include <gtest/gtest.h>

#include <random>

#include "fs/dos33/catalog.hpp"
#include "fs/dos33/disk_writer.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;

// A picture copy: 572 bytes of bitmap and four filler bytes.
Bytes picture_copy(std::uint32_t seed) {
  // Seeding the generator with the file's index makes each picture reproducible, so a test can
  // rebuild or compare it; the cast keeps only the low 8 bits of each 32-bit draw.
  std::mt19937 random(seed);
  Bytes bytes(576);
  for (std::size_t i = 0; i < 572; ++i) bytes[i] = static_cast<std::uint8_t>(random());
  std::fill(bytes.begin() + 572, bytes.end(), 0xFF);
  return bytes;
}

// The B header from binary_file is the address then the data length, each two bytes low first (see
// the 65535 case below), so the stored file is 4 bytes longer than data; on a refusal the test is
// failed but the entry is still returned.
d33::FileToWrite binary(const std::string& name, std::uint16_t address, const Bytes& data) {
  const d33::BinaryFile file = d33::binary_file(address, data);
  EXPECT_TRUE(file.made) << file.problem;
  return {name, d33::type::kBinary, file.bytes};
}

// Each problem the reader reports becomes its own test failure, so every round trip must read back
// with none.
d33::Catalog read_clean(const Bytes& image) {
  d33::Catalog catalog = d33::read_catalog(image);
  EXPECT_TRUE(catalog.found);
  for (const d33::Problem& p : catalog.problems) ADD_FAILURE() << p.text;
  return catalog;
}

TEST(DiskDos33RoundTrip, PictureCopiesAsBinaryFilesAtTheirAddress) {
  std::vector<d33::FileToWrite> files;
  std::vector<Bytes> pictures;
  for (std::uint32_t i = 0; i < 60; ++i) {
    pictures.push_back(picture_copy(i));
    files.push_back(binary("GRAPHIC " + std::to_string(i + 1), 0x5800, pictures.back()));
  }
  // Each picture is stored as 4 + 576 = 580 bytes: 3 data sectors plus its T/S list, 4 sectors a
  // file.
  const d33::DiskWriteResult result = d33::write_disk(7, files);
  ASSERT_TRUE(result.written) << result.problem;
  EXPECT_EQ(result.sectors_needed, 60u * 4u);
  EXPECT_TRUE(result.renames.empty());

  const d33::Catalog catalog = read_clean(result.image);
  EXPECT_EQ(catalog.volume, 7);
  // An empty disk has 528 free sectors; the 60 files take 240 of them.
  EXPECT_EQ(catalog.free_sectors, 528u - 240u);
  ASSERT_EQ(catalog.entries.size(), 60u);
  for (std::size_t i = 0; i < 60; ++i) {
    const d33::Entry& e = catalog.entries[i];
    EXPECT_EQ(e.name, "GRAPHIC " + std::to_string(i + 1));
    EXPECT_EQ(e.type_letter, 'B');
    EXPECT_FALSE(e.locked);
    EXPECT_EQ(e.sectors, 4);
    EXPECT_EQ(e.address, 0x5800);
    // The length is the data's 576 bytes, without the 4-byte header.
    EXPECT_EQ(e.length, 576);
    EXPECT_EQ(d33::file_contents(e, result.image), pictures[i]) << e.name;
  }
}

// sectors counts data sectors and T/S lists together; lists is how many T/S lists the file needs.
struct SizeCase {
  const char* what;
  std::size_t data;       // bytes after the B header
  std::size_t sectors;    // as the catalog counts them
  std::size_t lists;
};

TEST(DiskDos33RoundTrip, FilesAtTheEdges) {
  // Traced: 252 data bytes plus header fill one sector exactly (1 + list = 2); 122*256-4 fills 122
  // sectors, the most one list holds; one byte more needs a 123rd sector and a second list (125);
  // 40000 + 4 needs 157 data sectors and 2 lists (159).
  const SizeCase cases[] = {
      {"no data", 0, 2, 1},
      {"one byte", 1, 2, 1},
      {"exactly one sector with its header", 252, 2, 1},
      {"one byte past a sector", 253, 3, 1},
      {"122 data sectors, one list", 122 * 256 - 4, 123, 1},
      {"123 data sectors, two lists", 122 * 256 - 3, 125, 2},
      {"40,000 bytes", 40000, 157 + 2, 2},
  };
  for (const SizeCase& c : cases) {
    const Bytes data = counting(c.data, 3);
    const d33::DiskWriteResult result = d33::write_disk(254, {binary("F", 0x2000, data)});
    ASSERT_TRUE(result.written) << c.what << ": " << result.problem;
    EXPECT_EQ(result.sectors_needed, c.sectors) << c.what;
    const d33::Catalog catalog = read_clean(result.image);
    ASSERT_EQ(catalog.entries.size(), 1u);
    const d33::Entry& e = catalog.entries[0];
    EXPECT_EQ(e.sectors, c.sectors) << c.what;
    EXPECT_EQ(e.list_count, c.lists) << c.what;
    EXPECT_EQ(e.length, c.data) << c.what;
    EXPECT_EQ(d33::file_contents(e, result.image), data) << c.what;
    // Every sector the file counts comes out of the empty disk's 528.
    EXPECT_EQ(catalog.free_sectors, 528 - c.sectors) << c.what;
  }
}

TEST(DiskDos33RoundTrip, EmptyFileIsItsListAlone) {
  // Zero stored bytes get no data sector, only the T/S list.
  const d33::DiskWriteResult result = d33::write_disk(254, {{"EMPTY", d33::type::kText, {}}});
  ASSERT_TRUE(result.written) << result.problem;
  const d33::Catalog catalog = read_clean(result.image);
  ASSERT_EQ(catalog.entries.size(), 1u);
  EXPECT_EQ(catalog.entries[0].sectors, 1);
  EXPECT_EQ(catalog.entries[0].type_letter, 'T');
  EXPECT_TRUE(catalog.entries[0].readable);
  EXPECT_TRUE(catalog.entries[0].data.empty());
  EXPECT_TRUE(d33::file_contents(catalog.entries[0], result.image).empty());
}

// One stored pattern read by each type's rule: T to the first $00, A and I
// the 2-byte length's worth after it, B the length after address and
// length, the others every byte of their sector.
TEST(DiskDos33RoundTrip, EveryTypeReadAsDosReadsIt) {
  // Read as A or I, the first two bytes give a length of 2; read as B, they give address $0002,
  // and the next two give length 2, leaving {$AA, $00}.
  const Bytes stored{0x02, 0x00, 0x02, 0x00, 0xAA, 0x00, 0xCC};
  Bytes whole = stored;
  // The rest of the one data sector reads back as zeros, so stored_bytes gives all 256 bytes.
  whole.resize(256, 0);
  struct TypeCase {
    std::uint8_t type;
    char letter;
    Bytes contents;
  };
  // Types $20 and $40 share the letters A and B with $02 and $04, so their names repeat earlier
  // ones.
  const TypeCase cases[] = {
      {0x00, 'T', {0x02}},       {0x01, 'I', {0x02, 0x00}}, {0x02, 'A', {0x02, 0x00}},
      {0x04, 'B', {0xAA, 0x00}}, {0x08, 'S', whole},        {0x10, 'R', whole},
      {0x20, 'A', whole},        {0x40, 'B', whole},
  };
  std::vector<d33::FileToWrite> files;
  // The pattern is written as it stands, with no binary_file header, so the B file's address and
  // length come from the pattern itself.
  for (const TypeCase& c : cases) files.push_back({std::string("TYPE ") + c.letter, c.type, stored});
  const d33::DiskWriteResult result = d33::write_disk(254, files);
  ASSERT_TRUE(result.written) << result.problem;
  const d33::Catalog catalog = read_clean(result.image);
  ASSERT_EQ(catalog.entries.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const d33::Entry& e = catalog.entries[i];
    EXPECT_EQ(e.type, cases[i].type);
    EXPECT_EQ(e.type_letter, cases[i].letter);
    EXPECT_EQ(d33::stored_bytes(e, result.image), whole);
    EXPECT_EQ(d33::file_contents(e, result.image), cases[i].contents) << "type " << int(cases[i].type);
    // Only type $04 carries a load address; $40 shares its letter but not its header.
    EXPECT_EQ(e.address.has_value(), cases[i].type == 0x04);
  }
  // The second A and B meet the first ones' names.
  ASSERT_EQ(result.renames.size(), 2u);
  EXPECT_EQ(result.renames[0].to, "TYPE A.2");
  EXPECT_EQ(result.renames[1].to, "TYPE B.2");
  EXPECT_EQ(catalog.entries[6].name, "TYPE A.2");
}

// Where the files' first T/S lists land: each file on a track of its own
// from 18 up to 34, then from 16 down to 1, then (turned at track 0) back
// to the sectors track 18 gave back when its file closed.
TEST(DiskDos33Allocation, TracksInTheOrderDosTakesThem) {
  std::vector<d33::FileToWrite> files;
  for (std::uint32_t i = 0; i < 40; ++i) files.push_back(binary("P" + std::to_string(i + 1), 0x5800, picture_copy(i)));
  const d33::DiskWriteResult result = d33::write_disk(254, files);
  ASSERT_TRUE(result.written) << result.problem;
  const d33::Catalog catalog = read_clean(result.image);
  ASSERT_EQ(catalog.entries.size(), 40u);
  // Track 17 holds the VTOC and catalog and is skipped: tracks 18-34 take 17 files, 16 down to 1
  // take 16 more (file 33), so file 34 is the first to come back to track 18.
  const std::pair<std::size_t, TrackSector> lists[] = {
      {1, {18, 15}}, {2, {19, 15}}, {17, {34, 15}}, {18, {16, 15}}, {33, {1, 15}},
      {34, {18, 11}}, {35, {19, 11}}, {40, {24, 11}},
  };
  for (const auto& [file, list] : lists) {
    const d33::Entry& e = catalog.entries[file - 1];
    EXPECT_EQ(e.list, list) << "file " << file;
    // Each file's three data sectors are the ones just below its list on the same track, going
    // down.
    const std::uint8_t below = static_cast<std::uint8_t>(list.sector - 1);
    const std::vector<TrackSector> data{{list.track, below},
                                        {list.track, static_cast<std::uint8_t>(below - 1)},
                                        {list.track, static_cast<std::uint8_t>(below - 2)}};
    EXPECT_EQ(e.data, data) << "file " << file;
  }
  // The VTOC is track 17, sector 0; its track bitmaps start at $38, four bytes per track, a set
  // bit marking a free sector, bit 7 of the first byte being sector 15.
  const std::uint8_t* v = result.image.data() + 17 * 16 * 256;
  EXPECT_EQ(v[0x30], 24);  // where the last file went...
  EXPECT_EQ(v[0x31], 0x01);  // ...having turned forward at track 0
  EXPECT_EQ(v[0x38 + 4 * 18], 0x00);  // track 18: 15-12 and 11-8 used
  EXPECT_EQ(v[0x39 + 4 * 18], 0xFF);
  EXPECT_EQ(v[0x38 + 4 * 1], 0x0F);   // track 1: the 33rd file, sectors 15-12
}

TEST(DiskDos33Allocation, GoingBackwardIsRecordedInTheVtoc) {
  std::vector<d33::FileToWrite> files;
  for (std::uint32_t i = 0; i < 18; ++i) files.push_back(binary("P" + std::to_string(i + 1), 0x5800, picture_copy(i)));
  const d33::DiskWriteResult result = d33::write_disk(254, files);
  ASSERT_TRUE(result.written) << result.problem;
  const std::uint8_t* v = result.image.data() + 17 * 16 * 256;
  // The 18th file is the first past track 34, so the last track is 16 and the direction $FF is
  // recorded.
  EXPECT_EQ(v[0x30], 16);
  EXPECT_EQ(v[0x31], 0xFF);
}

// A file longer than a track runs on to the next track DOS takes; its
// second list is taken when its 123rd data sector is needed.
TEST(DiskDos33Allocation, LongFileAcrossTracksWithItsSecondList) {
  // 40000 data bytes plus the header need 157 data sectors and so two lists.
  const Bytes data = counting(40000, 1);
  const d33::DiskWriteResult result = d33::write_disk(254, {binary("LONG", 0x0800, data)});
  ASSERT_TRUE(result.written) << result.problem;
  const d33::Catalog catalog = read_clean(result.image);
  const d33::Entry& e = catalog.entries.at(0);
  ASSERT_EQ(e.data.size(), 157u);
  EXPECT_EQ(e.data[0], (TrackSector{18, 14}));
  EXPECT_EQ(e.data[14], (TrackSector{18, 0}));
  EXPECT_EQ(e.data[15], (TrackSector{19, 15}));
  // 15 + 6 * 16 = 111 sectors before track 25, so index 121 is 25/5.
  EXPECT_EQ(e.data[121], (TrackSector{25, 5}));  // 15 on track 18, 16 on each of 19-24, then 25/15 down
  EXPECT_EQ(e.data[122], (TrackSector{25, 3}));  // 25/4 went to the second list
  const std::uint8_t* first_list = result.image.data() + (18 * 16 + 15) * 256;
  // Bytes 1 and 2 of a list name the track and sector of the next list.
  EXPECT_EQ(first_list[1], 25);
  EXPECT_EQ(first_list[2], 4);
  const std::uint8_t* second_list = result.image.data() + (25 * 16 + 4) * 256;
  // Bytes 5 and 6, low first, give the index of the first data sector the list covers; the first
  // list covered indices 0-121.
  EXPECT_EQ(second_list[5] | second_list[6] << 8, 122);
  // Track 0 here means the second list is the last.
  EXPECT_EQ(second_list[1], 0);
}

TEST(DiskDos33Capacity, AFullCatalogFitsAndOneMoreIsRefused) {
  // Each file stores 4 bytes: one data sector and one list, 210 sectors for all 105; the repeated
  // name is given a suffix, up to F.105.
  std::vector<d33::FileToWrite> files(105, {"F", d33::type::kBinary, Bytes(4, 0)});
  const d33::DiskWriteResult full = d33::write_disk(254, files);
  ASSERT_TRUE(full.written) << full.problem;
  const d33::Catalog catalog = read_clean(full.image);
  ASSERT_EQ(catalog.entries.size(), 105u);
  EXPECT_EQ(catalog.entries[104].name, "F.105");
  EXPECT_EQ(catalog.free_sectors, 528u - 210u);

  // A 106th file is refused before any image is made.
  files.push_back(files.front());
  const d33::DiskWriteResult over = d33::write_disk(254, files);
  EXPECT_FALSE(over.written);
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.problem, "106 files; a DOS 3.3 disk holds 105");
}

TEST(DiskDos33Capacity, AFullDiskFitsAndOneSectorMoreIsRefused) {
  // 523 data sectors and their 5 lists: all 528 sectors.
  const d33::FileToWrite all{"ALL", d33::type::kText, counting(523 * 256, 9)};
  EXPECT_EQ(d33::sectors_needed({all}), 528u);
  const d33::DiskWriteResult full = d33::write_disk(254, {all});
  ASSERT_TRUE(full.written) << full.problem;
  const d33::Catalog catalog = read_clean(full.image);
  EXPECT_EQ(catalog.free_sectors, 0u);
  EXPECT_EQ(catalog.entries.at(0).list_count, 5u);
  EXPECT_EQ(d33::stored_bytes(catalog.entries[0], full.image), all.bytes);

  // One byte more costs a data sector and a list, 2 sectors over the 528.
  const d33::FileToWrite more{"MORE", d33::type::kText, counting(1, 0)};
  const d33::DiskWriteResult over = d33::write_disk(254, {all, more});
  EXPECT_FALSE(over.written);
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.sectors_needed, 530u);
  EXPECT_EQ(over.problem, "the files need 530 sectors, a DOS 3.3 disk has 528 free");
}

TEST(DiskDos33Capacity, SectorsNeededCountsDataAndLists) {
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 1}, {1, 2}, {256, 2}, {257, 3}, {580, 4}, {122 * 256, 123}, {122 * 256 + 1, 125}, {244 * 256 + 1, 248},
  };
  for (const auto& [stored, sectors] : cases) {
    EXPECT_EQ(d33::sectors_needed({{"F", d33::type::kBinary, Bytes(stored, 0)}}), sectors) << stored << " bytes";
  }
  // The 580-byte file needs 4 sectors and the empty one 1, summed to 5.
  const std::vector<d33::FileToWrite> two{{"A", 0, Bytes(580, 0)}, {"B", 0, Bytes(0)}};
  EXPECT_EQ(d33::sectors_needed(two), 5u);
}

TEST(DiskDos33Writer, RefusesWhatNoDiskCanHold) {
  const d33::FileToWrite file{"F", d33::type::kBinary, Bytes(4, 0)};
  // Only volume numbers 1 through 254 are accepted.
  EXPECT_EQ(d33::write_disk(0, {file}).problem, "volume number 0 is not 1-254");
  EXPECT_EQ(d33::write_disk(255, {file}).problem, "volume number 255 is not 1-254");
  EXPECT_TRUE(d33::write_disk(1, {file}).written);
  const d33::FileToWrite odd{"ODD", 0x03, Bytes(4, 0)};
  // $03 sets two type bits at once and names no single type.
  EXPECT_EQ(d33::write_disk(254, {odd}).problem, "ODD: type $03 is no DOS 3.3 file type");
  const d33::FileToWrite locked{"L", 0x84, Bytes(4, 0)};
  // A type byte with bit 7 set as well is refused too.
  EXPECT_FALSE(d33::write_disk(254, {locked}).written);

  // The header's length field is two bytes, so 65535 is the most data a B file can hold.
  const d33::BinaryFile big = d33::binary_file(0x0800, Bytes(65536, 0));
  EXPECT_FALSE(big.made);
  EXPECT_EQ(big.problem, "too large for a B file (65536 bytes; at most 65535)");
  const d33::BinaryFile most = d33::binary_file(0x0800, Bytes(65535, 0));
  ASSERT_TRUE(most.made);
  EXPECT_EQ((Bytes(most.bytes.begin(), most.bytes.begin() + 4)), (Bytes{0x00, 0x08, 0xFF, 0xFF}));
}

TEST(DiskDos33Writer, AnEmptyDiskIsADataDiskWithAllItsRoom) {
  // With no files, nothing is allocated, and the VTOC keeps its starting track and direction.
  const d33::DiskWriteResult result = d33::write_disk(254, {});
  ASSERT_TRUE(result.written) << result.problem;
  const d33::Catalog catalog = read_clean(result.image);
  EXPECT_TRUE(catalog.entries.empty());
  EXPECT_EQ(catalog.free_sectors, 528u);
  const std::uint8_t* v = result.image.data() + 17 * 16 * 256;
  EXPECT_EQ(v[0x30], 17);  // as DOS's INIT leaves it
  EXPECT_EQ(v[0x31], 1);
}

}  // namespace
}  // namespace pelnor::testing::dos33
