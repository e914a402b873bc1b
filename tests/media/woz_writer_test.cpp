// pelnor-disk -o NAME.woz: a ProDOS volume or DOS 3.3 disk written as a
// WOZ 2 file, read back by the programs to the same files as its .dsk, by
// floptool (where installed) to the very sectors, laid out byte for byte
// as the WOZ reference has it; 400K and 800K volumes as 3.5-inch WOZ 2
// files, read back likewise; sizes no floppy has are refused before
// anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "disk_support.hpp"
#include "nibble_encoder.hpp"
#include "media/gcr35_track.hpp"
#include "media/nibble_disk.hpp"
#include "media/nibble_track.hpp"
#include "media/woz_image.hpp"
#include "media/woz_writer.hpp"

namespace pelnor::testing {
namespace {

const std::string kFloptool = PELNOR_FLOPTOOL;

std::uint32_t le(const Bytes& b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

std::vector<std::string> disk_args(bool dos33, const std::string& image) {
  std::vector<std::string> args = dos33 ? std::vector<std::string>{"--dos33"} : std::vector<std::string>{"--size", "140k"};
  args.insert(args.end(), {"-q", "-o", image, "LIB"});
  return args;
}

TEST(WozWriting, ProdosAndDos33DisksReadBackAsTheirSectorImagesAndThroughFloptool) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
  for (const bool dos33 : {true, false}) {
    SCOPED_TRACE(dos33 ? "DOS 3.3" : "ProDOS");
    TempDir dir;
    write_named_library(dir / "LIB", 14, 29);
    ASSERT_EQ(run_disk(dir.path(), disk_args(dos33, "D.dsk")).status, 0);
    const ProgramRun made = run_disk(dir.path(), disk_args(dos33, "D.woz"));
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes sectors = read_file(dir / "D.dsk");
    const Bytes woz = read_file(dir / "D.woz");

    const media::NibbleDisk read = media::read_nibble_image(woz);
    EXPECT_EQ(read.kind, "WOZ 2");
    EXPECT_EQ(read.problem, "");
    EXPECT_TRUE(read.damage.empty());
    EXPECT_TRUE(read.sectors == sectors);

    ASSERT_EQ(run_disk(dir.path(), {"-q", "--extract", "D.dsk", "FROM-DSK"}).status, 0);
    const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "D.woz", "FROM-WOZ"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_GE(tree_of(dir / "FROM-DSK").size(), 14u);
    EXPECT_TRUE(tree_of(dir / "FROM-WOZ") == tree_of(dir / "FROM-DSK"));
    const ProgramRun check = run_disk(dir.path(), {"--check", "D.woz"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    if (kFloptool.empty() || !std::filesystem::exists(kFloptool)) continue;
    const ProgramRun back = run_program(kFloptool, dir.path(), {"flopconvert", "woz", "a2_16sect_dos", "D.woz", "BACK.dsk"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir / "BACK.dsk") == sectors);
  }
}

// Each track's 16 sectors of 3,124 bits after a 64-byte gap: 50,624 bits,
// 6,328 bytes, 13 blocks.
constexpr std::uint32_t kTrackBits = 50624;
constexpr std::uint32_t kTrackBlocks = 13;

TEST(WozWriting, HeaderInfoTmapAndTrksAreLaidOutAsTheReferenceSays) {
  TempDir dir;
  write_named_library(dir / "LIB", 3, 4);
  ASSERT_EQ(run_disk(dir.path(), disk_args(true, "D.WOZ")).status, 0);
  const Bytes woz = read_file(dir / "D.WOZ");
  ASSERT_EQ(woz.size(), 1536u + 35 * kTrackBlocks * 512);
  EXPECT_TRUE(std::equal(woz.begin(), woz.begin() + 8, Bytes{'W', 'O', 'Z', '2', 0xFF, 0x0A, 0x0D, 0x0A}.begin()));
  EXPECT_EQ(le(woz, 8, 4), media::woz_crc32(std::span(woz).subspan(12)));

  // INFO
  EXPECT_EQ(std::string(woz.begin() + 12, woz.begin() + 16), "INFO");
  EXPECT_EQ(le(woz, 16, 4), 60u);
  const std::size_t info = 20;
  EXPECT_EQ(woz[info + 0], 2);  // version
  EXPECT_EQ(woz[info + 1], 1);  // 5.25-inch
  EXPECT_EQ(woz[info + 2], 0);  // not write protected
  EXPECT_EQ(woz[info + 3], 0);  // not synchronised
  EXPECT_EQ(woz[info + 4], 1);  // cleaned
  const std::string creator(woz.begin() + info + 5, woz.begin() + info + 37);
  EXPECT_TRUE(creator.starts_with("Pelnor ")) << creator;
  EXPECT_EQ(creator.find_last_not_of(' ') + 1, creator.find(' ', 7)) << "padded with spaces: " << creator;
  EXPECT_EQ(woz[info + 37], 1);   // sides
  EXPECT_EQ(woz[info + 38], 1);   // 16-sector boot sector
  EXPECT_EQ(woz[info + 39], 32);  // 4 us a bit
  EXPECT_EQ(le(woz, info + 40, 2), 0u);  // compatible hardware: unknown
  EXPECT_EQ(le(woz, info + 42, 2), 0u);  // required RAM: unknown
  EXPECT_EQ(le(woz, info + 44, 2), kTrackBlocks);

  // TMAP: track t at quarter tracks 4t - 1, 4t, 4t + 1.
  EXPECT_EQ(std::string(woz.begin() + 80, woz.begin() + 84), "TMAP");
  EXPECT_EQ(le(woz, 84, 4), 160u);
  for (std::size_t q = 0; q < 160; ++q) {
    const std::size_t t = (q + 1) / 4;
    const std::uint8_t want = q % 4 == 2 || t >= 35 ? 0xFF : static_cast<std::uint8_t>(t);
    EXPECT_EQ(woz[88 + q], want) << "quarter track " << q;
  }

  // TRKS: 35 entries, the streams from block 3, 13 blocks each.
  EXPECT_EQ(std::string(woz.begin() + 248, woz.begin() + 252), "TRKS");
  EXPECT_EQ(le(woz, 252, 4), woz.size() - 256);
  for (std::size_t t = 0; t < 160; ++t) {
    const std::size_t entry = 256 + 8 * t;
    EXPECT_EQ(le(woz, entry, 2), t < 35 ? 3 + kTrackBlocks * t : 0) << t;
    EXPECT_EQ(le(woz, entry + 2, 2), t < 35 ? kTrackBlocks : 0) << t;
    EXPECT_EQ(le(woz, entry + 4, 4), t < 35 ? kTrackBits : 0) << t;
  }

  // Track 17: self-sync bytes (FF and two 0 bits) first, then physical
  // sectors 0 to 15 in turn, volume 254.
  const std::size_t start = 1536 + 17 * kTrackBlocks * 512;
  EXPECT_TRUE(std::equal(woz.begin() + start, woz.begin() + start + 5, Bytes{0xFF, 0x3F, 0xCF, 0xF3, 0xFC}.begin()));
  const std::vector<std::uint8_t> n =
      media::latch_nibbles(std::span(woz).subspan(start, kTrackBlocks * 512), kTrackBits, 1);
  const Bytes sector0{0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xBB, 0xAA, 0xAA, 0xFF, 0xEF, 0xDE, 0xAA, 0xEB};
  EXPECT_NE(std::search(n.begin(), n.end(), sector0.begin(), sector0.end()), n.end());
  std::vector<std::uint8_t> order;
  for (std::size_t i = 0; i + 14 <= n.size(); ++i) {
    if (n[i] == 0xD5 && n[i + 1] == 0xAA && n[i + 2] == 0x96) order.push_back(media::decode_4and4(n[i + 7], n[i + 8]));
  }
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// Every address field carries the disk's volume: 254 for ProDOS, as it
// formats a disk, and a DOS 3.3 disk's own number, the one its VTOC holds.
TEST(WozWriting, AddressFieldsCarryTheDisksVolume) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::uint8_t volume;
  };
  const std::vector<Case> cases{
      {"ProDOS", disk_args(false, "D.woz"), 254},
      {"DOS 3.3", disk_args(true, "D.woz"), 254},
      {"DOS 3.3, --volume 7", {"--dos33", "--volume", "7", "-q", "-o", "D.woz", "LIB"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_named_library(dir / "LIB", 3, 4);
    const ProgramRun made = run_disk(dir.path(), c.args);
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes woz = read_file(dir / "D.woz");
    std::size_t fields = 0;
    for (std::size_t t = 0; t < 35; ++t) {
      const std::size_t start = 1536 + t * kTrackBlocks * 512;
      const std::vector<std::uint8_t> n =
          media::latch_nibbles(std::span(woz).subspan(start, kTrackBlocks * 512), kTrackBits, 1);
      for (std::size_t i = 0; i + 14 <= n.size(); ++i) {
        if (n[i] != 0xD5 || n[i + 1] != 0xAA || n[i + 2] != 0x96) continue;
        EXPECT_EQ(media::decode_4and4(n[i + 3], n[i + 4]), c.volume) << "track " << t;
        ++fields;
      }
    }
    EXPECT_EQ(fields, 35u * 16);
  }
}

TEST(WozWriting, SixAndTwoEncodingIsTheDecodingUndone) {
  media::Sector ones{};
  ones.fill(0xFF);
  Bytes want{0xFF};
  want.insert(want.end(), 83, 0x96);
  want.insert(want.end(), {0xED, 0x96, 0xED});
  want.insert(want.end(), 255, 0x96);
  want.push_back(0xFF);
  const auto encoded = media::encode_6and2(ones);
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), want.begin(), want.end()));
  const auto zeros = media::encode_6and2(media::Sector{});
  EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](std::uint8_t b) { return b == 0x96; }));
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    media::Sector sector{};
    for (auto& b : sector) b = static_cast<std::uint8_t>(random());
    media::Sector back{};
    ASSERT_TRUE(media::decode_6and2(media::encode_6and2(sector), back));
    EXPECT_TRUE(back == sector);
  }
  EXPECT_EQ(media::write_woz525(Bytes(1000, 0)).problem, "a 5.25-inch WOZ disk holds 143360 bytes, not 1000");
}

TEST(WozWriting, VolumesOf400KAnd800KAre35InchDisksReadBackAndThroughFloptool) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
  for (const char* size : {"1600", "800"}) {
    SCOPED_TRACE(std::string(size) + " blocks");
    const std::size_t sides = std::string(size) == "1600" ? 2 : 1;
    TempDir dir;
    write_named_library(dir / "LIB", 60, 31);
    ASSERT_EQ(run_disk(dir.path(), {"-q", "--size", size, "-o", "D.po", "LIB"}).status, 0);
    const ProgramRun made = run_disk(dir.path(), {"--size", size, "-o", "D.woz", "LIB"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("D.woz: volume /LIB, "), std::string::npos) << made.out;
    const Bytes blocks = read_file(dir / "D.po");
    const Bytes woz = read_file(dir / "D.woz");

    const media::NibbleDisk read = media::read_nibble_image(woz);
    EXPECT_EQ(read.problem, "");
    EXPECT_TRUE(read.disk35);
    EXPECT_TRUE(read.damage.empty());
    EXPECT_TRUE(read.sectors == blocks);
    ASSERT_EQ(run_disk(dir.path(), {"-q", "--extract", "D.po", "FROM-PO"}).status, 0);
    const ProgramRun extract = run_disk(dir.path(), {"-q", "--extract", "D.woz", "FROM-WOZ"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(tree_of(dir / "FROM-WOZ") == tree_of(dir / "FROM-PO"));

    // INFO: 3.5-inch, the sides, no boot sector format, 2 us a bit.
    EXPECT_EQ(le(woz, 8, 4), media::woz_crc32(std::span(woz).subspan(12)));
    EXPECT_EQ(woz[20 + 0], 2);
    EXPECT_EQ(woz[20 + 1], 2);
    EXPECT_EQ(woz[20 + 4], 1);
    EXPECT_EQ(woz[20 + 37], sides);
    EXPECT_EQ(woz[20 + 38], 0);
    EXPECT_EQ(woz[20 + 39], 16);
    // TMAP entry 2t + s: track t, side s, in order; the tracks as long as a
    // turn of their zone (the first gap filling it to a whole sync byte).
    const std::size_t zone_bits[] = {76142, 69930, 63559, 57142, 50847};
    std::size_t largest = 0;
    for (std::size_t t = 0; t < 80; ++t) {
      for (std::size_t side = 0; side < 2; ++side) {
        const std::uint8_t index = woz[88 + 2 * t + side];
        EXPECT_EQ(index, side < sides ? t * sides + side : 0xFF) << t << " " << side;
        if (side >= sides) continue;
        const std::uint32_t bits = le(woz, 256 + 8 * index + 4, 4);
        EXPECT_LE(bits, zone_bits[t / 16]) << t;
        EXPECT_GT(bits + 10, zone_bits[t / 16]) << t;
        largest = std::max<std::size_t>(largest, le(woz, 256 + 8 * index + 2, 2));
      }
    }
    EXPECT_EQ(le(woz, 20 + 44, 2), largest);

    // Track 0 side 0: its sectors in 2:1 interleave.
    const std::size_t start = le(woz, 256, 2) * 512;
    const std::vector<std::uint8_t> n =
        media::latch_nibbles(std::span(woz).subspan(start, le(woz, 258, 2) * 512), le(woz, 260, 4), 1);
    std::vector<std::uint8_t> order;
    for (std::size_t i = 0; i + 8 <= n.size(); ++i) {
      if (n[i] == 0xD5 && n[i + 1] == 0xAA && n[i + 2] == 0x96) order.push_back(*media::nibble_value(n[i + 4]));
    }
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11}));

    if (kFloptool.empty() || !std::filesystem::exists(kFloptool)) continue;
    const ProgramRun back = run_program(kFloptool, dir.path(), {"flopconvert", "woz", "apple_gcr", "D.woz", "BACK.img"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir / "BACK.img") == blocks);
  }
  EXPECT_EQ(media::write_woz35(Bytes(1000, 0)).problem, "a 3.5-inch WOZ disk holds 409600 or 819200 bytes, not 1000");
}

// A .woz image of a size no floppy has is refused, and nothing is
// written: every file there stays as it was.
TEST(WozWriting, OtherSizesAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string usage = "\nUsage: ";
  const Case cases[] = {
      {"a 1000-block disk", {"--size", "1000", "-o", "BIG.woz", "LIB"}, 2,
       "pelnor-disk: -o BIG.woz: a .woz image is a floppy: a 140K 5.25-inch disk (280 blocks) or a 400K or 800K "
       "3.5-inch one (800 or 1600 blocks), not 1000 blocks; name it .po, .hdv or .2mg for another size" + usage},
      {"a split set of 32M volumes", {"--split", "--size", "32m", "-o", "SET.woz", "LIB"}, 2,
       "pelnor-disk: -o SET.woz: a .woz image is a floppy: "},
      {"more than 140K of files at 140K", {"--size", "140k", "-o", "BIG.woz", "BIG"}, 1,
       "; a 140K disk has 280: use --size 800k, or --split for 140K disks\n"},
      {"more than 800K of files", {"-o", "BIG.woz", "HUGE"}, 1,
       "; an 800K disk has 1600: use -o BIG.po for a 32M disk, or --split --size 800k for 800K disks\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_named_library(dir / "LIB", 3, 8);
    write_named_library(dir / "BIG", 100, 9);
    write_named_library(dir / "HUGE", 291, 10);
    write_file(dir / "BIG.woz", Bytes{'k', 'e', 'p', 't'});
    const auto before = tree_of(dir.path());
    const ProgramRun run = run_disk(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_TRUE(tree_of(dir.path()) == before);
  }
}

// A split set's volumes, named by the program, replace only its own earlier
// images: its .woz files again, never another program's WOZ file.
TEST(WozWriting, ASplitSetReplacesItsOwnWozFilesOnly) {
  TempDir dir;
  write_named_library(dir / "BIG", 60, 3);
  const std::vector<std::string> args{"-q", "--split", "--size", "140k", "-o", "SET.woz", "BIG"};
  ASSERT_EQ(run_disk(dir.path(), args).status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "SET.2.woz"));
  const ProgramRun again = run_disk(dir.path(), args);
  EXPECT_EQ(again.status, 0) << again.err;

  // A WOZ file another writer made (the tests' encoder, creator "Pelnor tests").
  write_file(dir / "SET.1.woz", encode_disk(Bytes(143360, 0), NibbleKind::woz2));
  const auto before = tree_of(dir.path());
  const ProgramRun foreign = run_disk(dir.path(), args);
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("pelnor-disk: SET.1.woz: exists, not an image pelnor-disk made: kept"), std::string::npos)
      << foreign.err;
  EXPECT_TRUE(tree_of(dir.path()) == before);
}

}  // namespace
}  // namespace pelnor::testing
