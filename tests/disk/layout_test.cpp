// One tiny volume laid out by hand from the format: a subdirectory SUB
// holding a seedling SEED (5 bytes) and a sapling SAP (1000 bytes). Blocks
// come in order after the bitmap: 7 SUB, 8 SEED, 9 SAP's index, 10-11 its
// data, so 12 blocks are used. Every expected byte below is worked out from
// the field tables, not taken from the writer.
#include <gtest/gtest.h>

#include <chrono>

#include "fs/prodos/catalog.hpp"
#include "disk/image_file.hpp"
#include "fs/prodos/volume_writer.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

using namespace std::chrono;

// 2026-01-31 14:05: date (26 << 9) | (1 << 5) | 31 = $343F, time (14 << 8) | 5 = $0E05.
const disk::ProdosDate kDate = disk::encode_date(sys_days{year{2026} / 1 / 31} + hours{14} + minutes{5});

class DiskTinyVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    sap_.resize(1000);
    for (std::size_t i = 0; i < sap_.size(); ++i) sap_[i] = static_cast<std::uint8_t>(i % 251);
    disk::VolumePlan plan;
    plan.name = "TINY";
    plan.created = kDate;
    plan.total_blocks = 280;
    disk::PlannedDirectory sub{"SUB", kDate, {}};
    sub.files.push_back({"SEED", &seed_, {0x06, 0x2000}, kDate, kDate});
    sub.files.push_back({"SAP", &sap_, {0x06, 0x0000}, kDate, kDate});
    plan.directories.push_back(sub);
    built_ = disk::build_volume(plan);
  }

  Bytes bytes(std::size_t block, std::size_t offset, std::size_t length) const {
    const auto start = built_.image.blocks.begin() + static_cast<std::ptrdiff_t>(block * kBlock + offset);
    return Bytes(start, start + static_cast<std::ptrdiff_t>(length));
  }

  Bytes seed_{1, 2, 3, 4, 5};
  Bytes sap_;
  disk::BuildResult built_;
};

TEST_F(DiskTinyVolume, UsesTwelveBlocks) {
  ASSERT_TRUE(built_.built);
  EXPECT_EQ(built_.needed, 12u);
  EXPECT_EQ(built_.image.blocks.size(), 12 * kBlock);
}

TEST_F(DiskTinyVolume, VolumeDirectoryHeader) {
  const Bytes expected{
      0xF4, 'T', 'I', 'N', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // storage F, length 4, name
      0, 0, 0, 0, 0, 0, 0, 0,                                     // reserved
      0x3F, 0x34, 0x05, 0x0E,                                     // created
      0x00, 0x00, 0xC3, 0x27, 0x0D,                               // versions, access, entry length, per block
      0x01, 0x00,                                                 // file count
      0x06, 0x00,                                                 // bitmap at block 6
      0x18, 0x01,                                                 // 280 blocks
  };
  EXPECT_EQ(bytes(2, 4, 0x27), expected);
}

TEST_F(DiskTinyVolume, VolumeDirectoryChainsBlocksTwoToFive) {
  EXPECT_EQ(bytes(2, 0, 4), (Bytes{0, 0, 3, 0}));
  EXPECT_EQ(bytes(3, 0, 4), (Bytes{2, 0, 4, 0}));
  EXPECT_EQ(bytes(4, 0, 4), (Bytes{3, 0, 5, 0}));
  EXPECT_EQ(bytes(5, 0, 4), (Bytes{4, 0, 0, 0}));
}

TEST_F(DiskTinyVolume, SubdirectoryEntryInTheVolumeDirectory) {
  const Bytes expected{
      0xD3, 'S', 'U', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // storage D, length 3
      0x0F,                                                     // DIR
      0x07, 0x00,                                               // key block 7
      0x01, 0x00,                                               // one block
      0x00, 0x02, 0x00,                                         // EOF 512
      0x3F, 0x34, 0x05, 0x0E, 0x00, 0x00, 0xE3, 0x00, 0x00,     // created, versions, access, aux
      0x3F, 0x34, 0x05, 0x0E,                                   // modified
      0x02, 0x00,                                               // header pointer: block 2
  };
  EXPECT_EQ(bytes(2, 4 + 0x27, 0x27), expected);
}

TEST_F(DiskTinyVolume, SubdirectoryHeaderPointsBackAtItsEntry) {
  const Bytes expected{
      0xE3, 'S', 'U', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // storage E, length 3
      0x75, 0, 0, 0, 0, 0, 0, 0,                                // $75, reserved
      0x3F, 0x34, 0x05, 0x0E, 0x00, 0x00, 0xE3, 0x27, 0x0D,     // created, versions, access, geometry
      0x02, 0x00,                                               // two files
      0x02, 0x00, 0x02, 0x27,                                   // parent block 2, entry 2, length $27
  };
  EXPECT_EQ(bytes(7, 4, 0x27), expected);
  EXPECT_EQ(bytes(7, 0, 4), (Bytes{0, 0, 0, 0}));
}

TEST_F(DiskTinyVolume, SeedlingAndSaplingEntries) {
  const Bytes seed{
      0x14, 'S', 'E', 'E', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // seedling, length 4
      0x06, 0x08, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00,             // BIN, key 8, 1 block, EOF 5
      0x3F, 0x34, 0x05, 0x0E, 0x00, 0x00, 0xE3, 0x00, 0x20,       // created, versions, access, aux $2000
      0x3F, 0x34, 0x05, 0x0E, 0x07, 0x00,                         // modified, header pointer 7
  };
  const Bytes sap{
      0x23, 'S', 'A', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // sapling, length 3
      0x06, 0x09, 0x00, 0x03, 0x00, 0xE8, 0x03, 0x00,           // BIN, key 9, 3 blocks, EOF 1000
      0x3F, 0x34, 0x05, 0x0E, 0x00, 0x00, 0xE3, 0x00, 0x00,
      0x3F, 0x34, 0x05, 0x0E, 0x07, 0x00,
  };
  EXPECT_EQ(bytes(7, 4 + 0x27, 0x27), seed);
  EXPECT_EQ(bytes(7, 4 + 2 * 0x27, 0x27), sap);
  EXPECT_EQ(bytes(8, 0, 6), (Bytes{1, 2, 3, 4, 5, 0}));
}

TEST_F(DiskTinyVolume, SaplingIndexBlockAndData) {
  Bytes index(kBlock, 0);
  index[0] = 10;  // low bytes of the data blocks 10 and 11; their high bytes at 256, 257 are 0
  index[1] = 11;
  EXPECT_EQ(bytes(9, 0, kBlock), index);
  EXPECT_EQ(bytes(10, 0, kBlock), Bytes(sap_.begin(), sap_.begin() + 512));
  Bytes tail(sap_.begin() + 512, sap_.end());
  tail.resize(kBlock, 0);
  EXPECT_EQ(bytes(11, 0, kBlock), tail);
}

TEST_F(DiskTinyVolume, BitmapMarksTwelveBlocksUsedAndNothingPastTheEnd) {
  Bytes bitmap(kBlock, 0x00);
  bitmap[1] = 0x0F;                                            // blocks 8-11 used, 12-15 free
  for (std::size_t i = 2; i < 35; ++i) bitmap[i] = 0xFF;       // blocks 16-279 free
  EXPECT_EQ(bytes(6, 0, kBlock), bitmap);                      // 280 / 8 = 35 bytes; the rest past the end
}

TEST_F(DiskTinyVolume, BootBlocksHoldOnlyAOneSectorLoader) {
  EXPECT_EQ(bytes(0, 0, 1), Bytes{0x01});
  EXPECT_EQ(bytes(0, 256, 256), Bytes(256, 0));  // the ROM reads only the first 256 bytes
  EXPECT_EQ(bytes(1, 0, kBlock), Bytes(kBlock, 0));
}

TEST_F(DiskTinyVolume, TwoImgHeaderAndFileSize) {
  TempDir dir;
  const std::string path = (dir / "TINY.2MG").string();
  disk::StagedImage staged(path);
  ASSERT_EQ(staged.stage(built_.image, disk::Container::two_img), "");
  ASSERT_EQ(staged.place({}), "");
  const Bytes file = read_file(path);
  ASSERT_EQ(file.size(), 64 + 280 * kBlock);
  Bytes header{'2', 'I', 'M', 'G', 'P', 'L', 'N', 'R',
               0x40, 0x00, 0x01, 0x00,      // header length 64, version 1
               0x01, 0x00, 0x00, 0x00,      // ProDOS order
               0x00, 0x00, 0x00, 0x00,      // flags
               0x18, 0x01, 0x00, 0x00,      // 280 blocks
               0x40, 0x00, 0x00, 0x00,      // data at 64
               0x00, 0x30, 0x02, 0x00};     // 143,360 bytes of data
  header.resize(64, 0);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 64), header);
  EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 64 + 12 * kBlock), built_.image.blocks);
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"TINY.2MG"}) << "no temporary file is left";
}

TEST_F(DiskTinyVolume, ReadsBackCleanWithEveryField) {
  Bytes whole = built_.image.blocks;
  whole.resize(280 * kBlock, 0);
  const ReadBack back = read_back_bytes(whole);
  EXPECT_TRUE(back.catalog.clean()) << back.catalog.problems.front().text;
  EXPECT_EQ(back.catalog.volume_name, "TINY");
  EXPECT_EQ(back.catalog.free_blocks, 268u);
  const disk::CatalogEntry* seed = back.find("/SUB/SEED");
  ASSERT_NE(seed, nullptr);
  EXPECT_EQ(seed->aux, 0x2000);
  EXPECT_EQ(seed->created, kDate);
  EXPECT_EQ(catalog_files(back).at("/SUB/SAP"), sap_);
}

TEST(DiskLayout, APlanThatCannotBeLaidOutIsRefusedWithTheReason) {
  static const Bytes over(0x1000000, 0x11);  // one byte more than a 3-byte EOF holds
  static const Bytes small(10, 0x22);
  const auto plan_of = [](std::uint32_t total, const Bytes& bytes, std::size_t directories) {
    disk::VolumePlan plan;
    plan.name = "V";
    plan.total_blocks = total;
    for (std::size_t i = 0; i < directories; ++i) {
      disk::PlannedDirectory dir{"D" + std::to_string(i + 1), {}, {}};
      dir.files.push_back({"F", &bytes, {0x06, 0}, {}, {}});
      plan.directories.push_back(dir);
    }
    return plan;
  };
  const struct {
    disk::VolumePlan plan;
    const char* problem;
  } cases[] = {
      {plan_of(65535, over, 1), "D1/F: too large for ProDOS (16777216 bytes; at most 16777215)"},
      {plan_of(65535, small, 52), "a volume directory holds 51 entries, not 52"},
      {plan_of(65536, small, 1), "a volume has at most 65535 blocks, not 65536"},
      // 7 system blocks, then a directory block and a data block for each of 20.
      {plan_of(40, small, 20), "the files need 47 blocks, the volume has 40"},
  };
  for (const auto& c : cases) {
    const disk::BuildResult built = disk::build_volume(c.plan);
    EXPECT_FALSE(built.built) << c.problem;
    EXPECT_EQ(built.problem, c.problem);
    EXPECT_TRUE(built.image.blocks.empty()) << c.problem;
  }
}

TEST(DiskLayout, AVolumeThatCannotBeLaidOutWritesNoImage) {
  static const Bytes big(300 * kBlock, 0x22);
  disk::VolumePlan plan;
  plan.name = "V";
  plan.total_blocks = 280;
  disk::PlannedDirectory sub{"SUB", {}, {}};
  sub.files.push_back({"BIG", &big, {0x06, 0}, {}, {}});
  plan.directories.push_back(sub);
  TempDir dir;
  std::uint32_t needed = 0;
  // 7 system blocks, SUB's block, and a tree of 300 data, 2 index blocks and its master index.
  EXPECT_EQ(disk::write_volume_file((dir / "V.po").string(), plan, needed),
            "the files need 311 blocks, the volume has 280");
  EXPECT_EQ(needed, 311u);
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

}  // namespace
}  // namespace pelnor::testing
