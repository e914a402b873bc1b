// 3.5-inch WOZ disks: ProDOS volumes pelnor-disk wrote (800K on two sides,
// 400K on one) encoded by the tests' own writer, and by floptool where it
// is installed, read back by the programs to the same files as the .po;
// floptool reads the tests' file back to the very blocks; a lost sector is
// named by track, side and sector and only the file in it is left out; a
// disk whose address fields all name other tracks is refused as such.
#include <gtest/gtest.h>

#include "disk/opened_image.hpp"
#include "disk_support.hpp"
#include "media/gcr35_track.hpp"
#include "media/nibble_disk.hpp"
#include "media/nibble_track.hpp"
#include "nibble_encoder.hpp"

namespace pelnor::testing {
namespace {

const std::string kFloptool = PELNOR_FLOPTOOL;

bool have_floptool() { return !kFloptool.empty() && std::filesystem::exists(kFloptool); }

Bytes made_volume(const TempDir& dir, const std::string& blocks, std::size_t graphics) {
  write_named_library(dir / "LIB", graphics, 11);
  const ProgramRun run = run_disk(dir.path(), {"-q", "--size", blocks, "-o", "D.po", "LIB"});
  EXPECT_EQ(run.status, 0) << run.err;
  return read_file(dir / "D.po");
}

TEST(Disk35, OurAndFloptoolsWozFilesReadBackToTheFilesOfTheBlocks) {
  for (const char* size : {"1600", "800"}) {
    SCOPED_TRACE(std::string(size) + " blocks");
    TempDir dir;
    const Bytes blocks = made_volume(dir, size, 40);
    ASSERT_EQ(run_disk(dir.path(), {"-q", "--extract", "D.po", "FROM-PO"}).status, 0);
    ASSERT_GE(tree_of(dir / "FROM-PO").size(), 40u);
    write_file(dir / "OURS", encode_disk35(blocks));  // no name tells what it is

    const media::NibbleDisk ours = media::read_nibble_image(read_file(dir / "OURS"));
    EXPECT_EQ(ours.problem, "");
    EXPECT_TRUE(ours.disk35);
    EXPECT_TRUE(ours.damage.empty());
    EXPECT_TRUE(ours.sectors == blocks);

    const ProgramRun list = run_disk(dir.path(), {"--list", "OURS"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(list.out.starts_with("WOZ 2 image of a 3.5-inch disk, its blocks decoded from its nibbles\n/LIB: " +
                                     std::string(size) + " blocks"))
        << list.out;
    const ProgramRun check = run_disk(dir.path(), {"--check", "OURS"});
    EXPECT_EQ(check.status, 0) << check.err;
    const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "OURS", "FROM-OURS"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(tree_of(dir / "FROM-OURS") == tree_of(dir / "FROM-PO"));

    if (!have_floptool()) continue;
    // floptool reads ours back to the blocks, and writes its own, which read as the .po.
    const ProgramRun back = run_program(kFloptool, dir.path(), {"flopconvert", "woz", "apple_gcr", "OURS", "BACK.img"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir / "BACK.img") == blocks);
    std::filesystem::copy_file(dir / "D.po", dir / "D.img");
    const ProgramRun theirs = run_program(kFloptool, dir.path(), {"flopconvert", "apple_gcr", "woz", "D.img", "THEIRS"});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const media::NibbleDisk read = media::read_nibble_image(read_file(dir / "THEIRS"));
    EXPECT_EQ(read.problem, "");
    EXPECT_TRUE(read.damage.empty());
    EXPECT_TRUE(read.sectors == blocks);
    const ProgramRun from_theirs = run_disk(dir.path(), {"-q", "--extract", "THEIRS", "FROM-THEIRS"});
    EXPECT_EQ(from_theirs.status, 0) << from_theirs.err;
    EXPECT_TRUE(tree_of(dir / "FROM-THEIRS") == tree_of(dir / "FROM-PO"));
  }
}

TEST(Disk35, ZonesSidesAndBlockOrder) {
  EXPECT_EQ(media::sectors_on_track35(0), 12u);
  EXPECT_EQ(media::sectors_on_track35(15), 12u);
  EXPECT_EQ(media::sectors_on_track35(16), 11u);
  EXPECT_EQ(media::sectors_on_track35(47), 10u);
  EXPECT_EQ(media::sectors_on_track35(48), 9u);
  EXPECT_EQ(media::sectors_on_track35(79), 8u);
  EXPECT_EQ(media::first_block35(0, 1, 2), 12u);
  EXPECT_EQ(media::first_block35(1, 0, 2), 24u);
  EXPECT_EQ(media::first_block35(16, 1, 2), 16u * 24 + 11);
  EXPECT_EQ(media::first_block35(80, 0, 2), 1600u);
  EXPECT_EQ(media::first_block35(80, 0, 1), 800u);
  // The worked example: track 17, side 1, sector 3, format $22.
  const std::vector<std::uint8_t> address{0xD5, 0xAA, 0x96, 0xB5, 0x9B, 0xD6, 0xD9, 0xB4, 0xDE, 0xAA};
  Bytes blocks(1600 * 512, 0);
  const std::size_t block = media::first_block35(17, 1, 2) + 3;
  for (std::size_t i = 0; i < 512; ++i) blocks[block * 512 + i] = static_cast<std::uint8_t>(i);
  bool seen = false;
  encode_disk35(blocks, [&](std::size_t track, std::size_t side, SectorNibbles& sector) {
    if (track != 17 || side != 1 || sector.physical != 3) return;
    seen = true;
    EXPECT_EQ(sector.address, address);
    media::Sector35 back{};
    ASSERT_EQ(sector.data.size(), 3u + 1 + 703 + 2);
    EXPECT_TRUE(media::decode_gcr35(std::span<const std::uint8_t, 703>(sector.data.data() + 4, 703), back));
    for (std::size_t i = 0; i < 512; ++i) EXPECT_EQ(back[12 + i], static_cast<std::uint8_t>(i));
    media::Sector35 in{};
    std::copy(back.begin(), back.end(), in.begin());
    const auto again = media::encode_gcr35(in);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), sector.data.begin() + 4));
  });
  EXPECT_TRUE(seen);
}

struct Lost {
  const char* what;
  bool bad_checksum;  // else the address field is spoilt: missing
};

TEST(Disk35, ALostSectorIsNamedByTrackSideAndSectorAndItsFileLeftOut) {
  const Lost cases[] = {{"a bad data checksum", true}, {"a missing sector", false}};
  for (const Lost& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Bytes blocks = made_volume(dir, "1600", 30);
    ASSERT_EQ(run_disk(dir.path(), {"-q", "--extract", "D.po", "WHOLE"}).status, 0);
    // The third file's first data block, and where it lies.
    std::string problem;
    const disk::OpenedImage image = disk::open_image_bytes(blocks, "D.po", problem);
    std::size_t files = 0;
    std::size_t block = 0;
    std::string file;
    for (const disk::CatalogEntry& entry : image.catalog.entries) {
      if (entry.is_directory() || ++files != 3) continue;
      disk::file_pieces(entry, image.blocks, [&](const std::uint8_t* data, std::size_t) {
        block = static_cast<std::size_t>(data - image.blocks) / kBlock;
        return false;
      });
      file = entry.path;
    }
    std::size_t track = 0, side = 0;
    while (media::first_block35(track + 1, 0, 2) <= block) ++track;
    if (media::first_block35(track, 1, 2) <= block) side = 1;
    const std::size_t sector = block - media::first_block35(track, side, 2);
    const Bytes woz = encode_disk35(blocks, [&](std::size_t t, std::size_t s, SectorNibbles& nibbles) {
      if (t != track || s != side || nibbles.physical != sector) return;
      if (c.bad_checksum) nibbles.data[100] = nibbles.data[100] == 0x96 ? 0x97 : 0x96;
      else nibbles.address[2] = 0xFF;
    });
    write_file(dir / "DISK.woz", woz);
    write_file(dir / "BYSTANDER", {1, 2, 3});
    const std::string where = "track " + std::to_string(track) + " side " + std::to_string(side) + " sector " +
                              std::to_string(sector);
    const std::string lost = "pelnor-disk: DISK.woz: " + where + " (block " + std::to_string(block) + "): " +
                             (c.bad_checksum ? "its data field's checksum is wrong" : "not found on the track");
    const std::string left_out = "pelnor-disk: DISK.woz: " + file + ": left out, it keeps data in " + where +
                                 ", which the disk image could not give";
    const ProgramRun check = run_disk(dir.path(), {"--check", "DISK.woz"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, lost + "\n" + left_out + "\n");
    const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "DISK.woz", "OUT"});
    EXPECT_EQ(extract.status, 1);
    std::map<std::string, Bytes> expected = tree_of(dir / "WHOLE");
    const std::string leaf = file.substr(file.rfind('/') + 1);
    std::size_t removed = 0;
    for (auto it = expected.begin(); it != expected.end();) {
      const bool damaged = it->first.ends_with("/" + leaf);
      removed += damaged ? 1 : 0;
      it = damaged ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(removed, 1u);
    EXPECT_TRUE(tree_of(dir / "OUT") == expected) << extract.err;
    EXPECT_TRUE(read_file(dir / "DISK.woz") == woz);
    EXPECT_TRUE(read_file(dir / "BYSTANDER") == (Bytes{1, 2, 3}));
  }
}

// A track side that is not in the file at all is one line; a disk none of
// whose address fields names its own track is no standard disk.
TEST(Disk35, AMissingTrackIsOneLineAndAllTracksWrongIsNoDisk) {
  TempDir dir;
  const Bytes blocks = made_volume(dir, "1600", 3);
  write_file(dir / "SHORT.woz", encode_disk35(blocks, {}, 79));
  const ProgramRun check = run_disk(dir.path(), {"--check", "SHORT.woz"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "pelnor-disk: SHORT.woz: track 79 side 0: no sector found\n"
                       "pelnor-disk: SHORT.woz: track 79 side 1: no sector found\n");

  const Bytes odd = encode_disk35(blocks, [](std::size_t, std::size_t, SectorNibbles& sector) {
    // Every address field names track 5 more, its checksum kept good.
    const auto value = media::nibble_value(sector.address[3]).value();
    const auto check_value = media::nibble_value(sector.address[7]).value();
    const auto moved = static_cast<std::uint8_t>((value + 5) & 0x3F);
    sector.address[3] = media::value_nibble(moved);
    sector.address[7] = media::value_nibble(static_cast<std::uint8_t>(check_value ^ value ^ moved));
  });
  write_file(dir / "ODD.woz", odd);
  const ProgramRun list = run_disk(dir.path(), {"--list", "ODD.woz"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.err, "pelnor-disk: ODD.woz: copy-protected or non-standard: no track holds the 3.5-inch disk's "
                      "address fields (D5 AA 96)\n");
  EXPECT_EQ(list.out, "");
  EXPECT_TRUE(read_file(dir / "ODD.woz") == odd);
}

}  // namespace
}  // namespace pelnor::testing
