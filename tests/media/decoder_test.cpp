// The nibble decoders against answers worked out by hand from the formats'
// tables (4-and-4, a 6-and-2 sector, a latched bit stream), and against the
// tests' own encoder for every byte pattern a sector may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <random>

#include "media/nibble_disk.hpp"
#include "media/nibble_track.hpp"
#include "media/woz_image.hpp"
#include "nibble_encoder.hpp"

namespace pelnor::testing {
namespace {

TEST(NibbleDecoder, FourAndFourKnownAnswers) {
  struct Case {
    std::uint8_t value, odd, even;
  };
  // (v >> 1) | $AA, then v | $AA.
  const Case cases[] = {{254, 0xFF, 0xFE}, {0, 0xAA, 0xAA}, {17, 0xAA, 0xBB}, {15, 0xAF, 0xAF}, {0x55, 0xAA, 0xFF},
                        {0xAA, 0xFF, 0xAA}, {0xFF, 0xFF, 0xFF}, {34, 0xBB, 0xAA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    EXPECT_EQ(media::encode_4and4(c.value), (std::array<std::uint8_t, 2>{c.odd, c.even}));
    EXPECT_EQ(media::decode_4and4(c.odd, c.even), c.value);
  }
}

// A sector of zeros is 343 nibbles of $96 (value 0 everywhere); a sector
// of $FF: the low-bit values 0-83 hold three bytes' bits ($3F), 84 and 85
// only two ($0F), the high values $3F: after the running XOR, $3F (FF),
// 83 zeros (96), $30 (ED), 0, $30, 255 zeros, and the checksum $3F.
TEST(NibbleDecoder, SixAndTwoKnownAnswers) {
  std::vector<std::uint8_t> ones;
  ones.push_back(0xFF);
  ones.insert(ones.end(), 83, 0x96);
  ones.insert(ones.end(), {0xED, 0x96, 0xED});
  ones.insert(ones.end(), 255, 0x96);
  ones.push_back(0xFF);
  const std::vector<std::uint8_t> zeros(343, 0x96);
  struct Case {
    std::uint8_t fill;
    const std::vector<std::uint8_t>* nibbles;
  };
  for (const Case& c : {Case{0x00, &zeros}, Case{0xFF, &ones}}) {
    SCOPED_TRACE(static_cast<int>(c.fill));
    ASSERT_EQ(c.nibbles->size(), media::kDataNibbles);
    media::Sector sector{};
    ASSERT_TRUE(media::decode_6and2(std::span<const std::uint8_t, 343>(c.nibbles->data(), 343), sector));
    for (std::uint8_t b : sector) ASSERT_EQ(b, c.fill);
    const std::vector<std::uint8_t> bytes(256, c.fill);
    EXPECT_EQ(encode_sector(bytes.data()), *c.nibbles);
  }
}

TEST(NibbleDecoder, SixAndTwoRoundTripsAndRefusesAWrongChecksum) {
  std::mt19937 random(29);
  std::vector<std::vector<std::uint8_t>> sectors;
  std::vector<std::uint8_t> counting(256);
  std::iota(counting.begin(), counting.end(), 0);
  sectors.push_back(counting);
  for (int i = 0; i < 20; ++i) {
    std::vector<std::uint8_t> s(256);
    for (auto& b : s) b = static_cast<std::uint8_t>(random());
    sectors.push_back(s);
  }
  for (const auto& bytes : sectors) {
    Nibbles n = encode_sector(bytes.data());
    media::Sector sector{};
    ASSERT_TRUE(media::decode_6and2(std::span<const std::uint8_t, 343>(n.data(), 343), sector));
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), bytes.begin()));
    for (std::size_t at : {std::size_t{0}, std::size_t{85}, std::size_t{200}, std::size_t{342}}) {
      Nibbles bad = n;
      bad[at] = bad[at] == 0x96 ? 0x97 : 0x96;  // another valid nibble: only the checksum tells
      EXPECT_FALSE(media::decode_6and2(std::span<const std::uint8_t, 343>(bad.data(), 343), sector)) << at;
    }
    Nibbles invalid = n;
    invalid[100] = 0xD5;  // no data nibble at all
    EXPECT_FALSE(media::decode_6and2(std::span<const std::uint8_t, 343>(invalid.data(), 343), sector));
  }
}

// Bits written as '0' and '1', packed most significant first.
std::vector<std::uint8_t> packed(const std::string& bits) {
  std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
  }
  return out;
}

bool holds(const std::vector<std::uint8_t>& nibbles, const std::vector<std::uint8_t>& run) {
  return std::search(nibbles.begin(), nibbles.end(), run.begin(), run.end()) != nibbles.end();
}

// Self-sync bytes are FF and two zeros; zeros before a byte are shifted out.
TEST(NibbleDecoder, LatchesBytesFromABitStreamAroundItsEnd) {
  const std::string syncs = "1111111100" "1111111100";
  const std::string marks = "11010101" "10101010";  // D5 AA
  EXPECT_EQ(media::latch_nibbles(packed(syncs + marks), 36, 1), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xD5, 0xAA}));
  EXPECT_EQ(media::latch_nibbles(packed("000" + marks), 19, 1), (std::vector<std::uint8_t>{0xD5, 0xAA}));
  EXPECT_EQ(media::latch_nibbles(packed(syncs + marks), 32, 1), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xD5}));
  // The stream cut inside the D5: one turn never reads D5 AA, two do (the
  // reader falls into step within a few self-sync bytes).
  const std::string all = syncs + syncs + syncs + marks;
  const std::string cut = all.substr(64) + all.substr(0, 64);
  EXPECT_FALSE(holds(media::latch_nibbles(packed(cut), cut.size(), 1), {0xD5, 0xAA}));
  EXPECT_TRUE(holds(media::latch_nibbles(packed(cut), cut.size(), 2), {0xFF, 0xFF, 0xD5, 0xAA}));
  EXPECT_TRUE(media::latch_nibbles(packed(cut), cut.size() + 8, 2).empty()) << "more bits than the stream holds";
}

TEST(NibbleDecoder, ReadsEveryPhysicalSectorOfATrackAndPlacesItInDosOrder) {
  std::vector<std::uint8_t> disk(143360);
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<std::uint8_t>(i / 256 * 7 + i);
  const Nibbles track = encode_track(disk, 17);
  const media::TrackRead read = media::read_track(track, 17);
  EXPECT_EQ(read.address_fields, 16u);
  // Physical sector 1 holds DOS sector 7 (and 13 holds 1).
  const std::uint8_t* seven = disk.data() + (17 * 16 + 7) * 256;
  EXPECT_TRUE(read.found[1]);
  EXPECT_TRUE(std::equal(read.data[1].begin(), read.data[1].end(), seven));
  EXPECT_EQ(media::logical_sector(1), 7u);
  EXPECT_EQ(media::logical_sector(13), 1u);
  EXPECT_EQ(media::logical_sector(15), 15u);
  const media::TrackRead elsewhere = media::read_track(track, 16);
  EXPECT_EQ(elsewhere.other_track, 16u);
  EXPECT_EQ(std::count(elsewhere.found.begin(), elsewhere.found.end(), true), 0);
}

TEST(NibbleDecoder, WozCrcIsZlibs) {
  const std::string text = "123456789";
  EXPECT_EQ(media::woz_crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), 0xCBF43926u);
}

TEST(NibbleDecoder, EveryKindDecodesToTheSectorsItWasMadeFrom) {
  std::vector<std::uint8_t> disk(143360);
  std::mt19937 random(7);
  for (auto& b : disk) b = static_cast<std::uint8_t>(random());
  for (NibbleKind kind : {NibbleKind::nib, NibbleKind::nb2, NibbleKind::woz1, NibbleKind::woz2}) {
    SCOPED_TRACE(kind_name(kind));
    const std::vector<std::uint8_t> file = encode_disk(disk, kind);
    ASSERT_TRUE(media::is_nibble_image(file));
    const media::NibbleDisk read = media::read_nibble_image(file);
    EXPECT_EQ(read.problem, "");
    EXPECT_TRUE(read.damage.empty());
    EXPECT_TRUE(read.sectors == disk);
  }
  // A 455-block ProDOS volume is as long as a NIB: its zeros tell it apart.
  std::vector<std::uint8_t> volume(232960, 0);
  EXPECT_FALSE(media::is_nibble_image(volume));
}

}  // namespace
}  // namespace pelnor::testing
