// The two sector orders of a 140K disk, the DOS 3.3 VTOC, and how the
// reader decides which order an image keeps: each against the track
// layout written out here from the disk's description, not from the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "fs/dos33/catalog.hpp"
#include "disk/image_file.hpp"
#include "media/sector_order.hpp"
#include "disk/volume_blocks.hpp"
#include "fs/prodos/volume_writer.hpp"
#include "disk_support.hpp"
#include "dos_order_model.hpp"

namespace pelnor::testing {
namespace {

TEST(DiskSectorOrder, BlockNineIsTrackOneSectorsThirteenAndTwelve) {
  const disk::BlockSectors where = disk::block_sectors(9);
  EXPECT_EQ(where.track, 1u);
  EXPECT_EQ(where.sectors[0], 13u);
  EXPECT_EQ(where.sectors[1], 12u);
  // DOS order: 256 * (16 + 13) = 7424 and 256 * (16 + 12) = 7168; ProDOS
  // order: block 9 is at 9 * 512 = 4608, its second half at 4864.
  EXPECT_EQ(disk::sector_offset(disk::SectorOrder::dos, 1, 13), 7424u);
  EXPECT_EQ(disk::sector_offset(disk::SectorOrder::dos, 1, 12), 7168u);
  EXPECT_EQ(disk::sector_offset(disk::SectorOrder::prodos, 1, 13), 4608u);
  EXPECT_EQ(disk::sector_offset(disk::SectorOrder::prodos, 1, 12), 4864u);

  Bytes dos(kDisk, 0);
  std::fill_n(dos.begin() + 7424, kSector, 0xD1);
  std::fill_n(dos.begin() + 7168, kSector, 0xC2);
  const Bytes prodos = disk::dos_to_prodos_order(dos.data(), 35);
  EXPECT_EQ(Bytes(prodos.begin() + 4608, prodos.begin() + 4864), Bytes(kSector, 0xD1));
  EXPECT_EQ(Bytes(prodos.begin() + 4864, prodos.begin() + 5120), Bytes(kSector, 0xC2));
  EXPECT_EQ(std::count(prodos.begin(), prodos.end(), 0), static_cast<std::ptrdiff_t>(kDisk - kBlock));
}

TEST(DiskSectorOrder, EveryBlockLiesWhereTheTrackLayoutSays) {
  std::set<std::size_t> offsets;
  for (std::size_t block = 0; block < 280; ++block) {
    const disk::BlockSectors where = disk::block_sectors(block);
    EXPECT_EQ(where.track, block / 8) << block;
    for (std::size_t half = 0; half < 2; ++half) {
      EXPECT_EQ(where.sectors[half], kHalves[block % 8][half]) << block;
      const std::size_t sector = kHalves[block % 8][half];
      EXPECT_EQ(disk::sector_offset(disk::SectorOrder::prodos, block / 8, sector), block * kBlock + half * kSector);
      offsets.insert(disk::sector_offset(disk::SectorOrder::dos, block / 8, sector));
    }
  }
  EXPECT_EQ(offsets.size(), 560u) << "every sector of the disk holds exactly one half-block";
  EXPECT_EQ(*offsets.rbegin(), kDisk - kSector);
}

TEST(DiskSectorOrder, AWholeDiskGoesEachWayAndBack) {
  std::mt19937 random(280);
  Bytes disk(kDisk);
  for (auto& byte : disk) byte = static_cast<std::uint8_t>(random());
  const Bytes prodos = disk::dos_to_prodos_order(disk.data(), 35);
  const Bytes dos = disk::prodos_to_dos_order(disk.data(), 35);
  EXPECT_EQ(prodos, to_prodos_order(disk));
  EXPECT_EQ(dos, to_dos_order(disk));
  EXPECT_EQ(disk::prodos_to_dos_order(prodos.data(), 35), disk);
  EXPECT_EQ(disk::dos_to_prodos_order(dos.data(), 35), disk);
  EXPECT_NE(prodos, disk) << "the orders differ";
  // One track alone is reordered the same way as the first track of a disk.
  const Bytes one = disk::dos_to_prodos_order(disk.data(), 1);
  EXPECT_EQ(one, Bytes(prodos.begin(), prodos.begin() + kTrack));
}

// A VTOC as DOS 3.3 writes it on an empty data disk.
Bytes vtoc_sector() {
  Bytes v(kSector, 0);
  v[0x01] = 17;
  v[0x02] = 15;
  v[0x03] = 3;
  v[0x06] = 254;
  v[0x27] = 122;
  v[0x30] = 17;
  v[0x31] = 1;
  v[0x34] = 35;
  v[0x35] = 16;
  v[0x36] = 0x00;  // 256, little-endian
  v[0x37] = 0x01;
  for (std::size_t t = 3; t < 35; ++t) {
    if (t == 17) continue;
    v[0x38 + 4 * t] = 0xFF;
    v[0x38 + 4 * t + 1] = 0xFF;
  }
  return v;
}

// The one test of a DOS 3.3 disk, the reader's, looks at the VTOC alone:
// it lies at byte 69,632 in both orders.
TEST(DiskVtoc, TheVtocIsKnownByItsReleaseAndGeometry) {
  Bytes disk(kDisk, 0);
  EXPECT_NE(disk::dos33::recognise(disk), "");
  const Bytes v = vtoc_sector();
  std::copy(v.begin(), v.end(), disk.begin() + 17 * kTrack);  // 256 * 16 * 17 = 69,632
  EXPECT_EQ(disk::dos33::recognise(disk), "");
  const struct {
    const char* field;
    std::size_t at;
    std::uint8_t value;
  } wrong[] = {
      {"DOS release 4", 0x03, 4},        {"100 pairs a list", 0x27, 100},   {"40 tracks", 0x34, 40},
      {"13 sectors a track", 0x35, 13},  {"bytes per sector low", 0x36, 1}, {"512 bytes a sector", 0x37, 2},
      {"a catalog on track 0", 0x01, 0},
  };
  for (const auto& w : wrong) {
    Bytes bad = disk;
    bad[17 * kTrack + w.at] = w.value;
    EXPECT_NE(disk::dos33::recognise(bad), "") << w.field;
  }
}

// A 140K volume laid out by the writer, all its blocks held.
Bytes prodos_disk() {
  static const Bytes one{0x42};
  disk::VolumePlan plan;
  plan.name = "ORDER";
  plan.total_blocks = 280;
  disk::PlannedDirectory sub{"SUB", {}, {}};
  sub.files.push_back({"F", &one, {6, 0}, {}, {}});
  plan.directories.push_back(sub);
  Bytes blocks = disk::build_volume(plan).image.blocks;
  blocks.resize(kDisk, 0);
  return blocks;
}

Bytes with_two_img(const Bytes& disk, std::uint32_t format) {
  Bytes file = disk::two_img_header(static_cast<std::uint32_t>(disk.size() / kBlock));
  file[0x0C] = static_cast<std::uint8_t>(format);
  file.insert(file.end(), disk.begin(), disk.end());
  return file;
}

// The order decided, by name and header first, by block 2 after.
TEST(DiskSectorOrder, TheReaderFindsTheVolumeInEitherOrderWhateverTheName) {
  const Bytes prodos = prodos_disk();
  const Bytes dos = to_dos_order(prodos);
  const struct {
    const char* name;
    Bytes file;
    disk::SectorOrder order;
    std::size_t offset;
  } cases[] = {
      {"A.po", prodos, disk::SectorOrder::prodos, 0},
      {"A.dsk", prodos, disk::SectorOrder::prodos, 0},  // named DOS order, found in ProDOS order
      {"A.DO", dos, disk::SectorOrder::dos, 0},
      {"A.hdv", dos, disk::SectorOrder::dos, 0},        // named ProDOS order, found in DOS order
      {"A", dos, disk::SectorOrder::dos, 0},
      {"A.2mg", with_two_img(dos, 0), disk::SectorOrder::dos, 64},
      {"A.2mg", with_two_img(dos, 1), disk::SectorOrder::dos, 64},     // the header is wrong about it
      {"A.2mg", with_two_img(prodos, 0), disk::SectorOrder::prodos, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.order == disk::SectorOrder::dos ? " in DOS order" : " in ProDOS order"));
    const disk::VolumeBlocks volume = disk::locate_volume(c.file, c.name);
    ASSERT_EQ(volume.problem, "");
    EXPECT_EQ(volume.order, c.order);
    EXPECT_EQ(volume.offset, c.offset);
    EXPECT_EQ(volume.count, 280u);
    const std::uint8_t* blocks = volume.blocks(c.file);
    EXPECT_TRUE(std::equal(prodos.begin(), prodos.end(), blocks));
    EXPECT_EQ(read_back_bytes(Bytes(blocks, blocks + kDisk)).catalog.problems.size(), 0u);
  }
}

// Neither order holding a volume: the one the name or header gives is read,
// and the walk says what it finds there.
TEST(DiskSectorOrder, WithNoVolumeInEitherOrderTheNamedOrderIsRead) {
  const Bytes blank(kDisk, 0);
  const struct {
    const char* name;
    Bytes file;
    disk::SectorOrder order;
  } cases[] = {
      {"A.po", blank, disk::SectorOrder::prodos},
      {"A.dsk", blank, disk::SectorOrder::dos},
      {"A.2mg", with_two_img(blank, 0), disk::SectorOrder::dos},
      {"A.2mg", with_two_img(blank, 1), disk::SectorOrder::prodos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const disk::VolumeBlocks volume = disk::locate_volume(c.file, c.name);
    EXPECT_EQ(volume.problem, "");
    EXPECT_EQ(volume.order, c.order);
    EXPECT_FALSE(volume.dos33);
  }
}

TEST(DiskSectorOrder, OnlyAWholeHeaderCountsAsAVolume) {
  const Bytes good = prodos_disk();
  EXPECT_TRUE(disk::holds_volume_header(good.data() + 2 * kBlock));
  const struct {
    const char* fault;
    std::size_t at;
    std::uint8_t value;
  } faults[] = {
      {"a previous block", 0, 3},         {"storage type $E", 4, 0xE5}, {"a name of no characters", 4, 0xF0},
      {"entries of $28 bytes", 4 + 0x1F, 0x28}, {"12 entries a block", 4 + 0x20, 12},
  };
  for (const auto& f : faults) {
    Bytes block(good.begin() + 2 * kBlock, good.begin() + 3 * kBlock);
    block[f.at] = f.value;
    EXPECT_FALSE(disk::holds_volume_header(block.data())) << f.fault;
  }
}

// Other sizes are never taken for DOS order: 800K named .dsk is ProDOS order.
TEST(DiskSectorOrder, OnlyA140KDiskIsReadInDosOrder) {
  Bytes big(1600 * kBlock, 0);
  const Bytes disk = prodos_disk();
  std::copy(disk.begin(), disk.end(), big.begin());
  const disk::VolumeBlocks volume = disk::locate_volume(big, "BIG.dsk");
  EXPECT_EQ(volume.order, disk::SectorOrder::prodos);
  EXPECT_EQ(volume.count, 1600u);
  EXPECT_TRUE(volume.reordered.empty());
  const Bytes two_img = with_two_img(big, 0);
  EXPECT_EQ(disk::locate_volume(two_img, "BIG.2mg").problem,
            "2IMG image in DOS sector order holds 819200 bytes; DOS order is read for a 140K disk (143360 bytes) only");
}

}  // namespace
}  // namespace pelnor::testing
