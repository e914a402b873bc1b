#include "media/woz_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "io/crc32.hpp"
#include "media/gcr35_track.hpp"
#include "media/nibble_disk.hpp"
#include "media/woz_image.hpp"

#ifndef PELNOR_VERSION
#define PELNOR_VERSION "?"
#endif

namespace pelnor::media {

namespace {

// A track as DOS 3.3 and ProDOS lay it down: a long gap, then for each
// physical sector its address field, a short gap, its data field and a gap.
// 16 sectors of 2,964 bits and 16 bytes of sync after each, with the first
// gap, come to 50,624 bits: a drive at 300 rpm and 4 us a bit turns 50,000,
// so the track fits a real disk's with a little to spare on a slow drive.
constexpr std::size_t kFirstGap = 64;     // self-sync bytes before sector 0
constexpr std::size_t kAddressGap = 6;    // between an address field and its data field
constexpr std::size_t kSectorGap = 16;    // after a data field
constexpr std::size_t kSyncBits = 10;     // FF and two 0 bits

constexpr std::size_t kBlock = 512;
constexpr std::size_t kMapEntries = 160;
constexpr std::size_t kInfoBytes = 60;
constexpr std::size_t kTrackEntry = 8;
constexpr std::size_t kFirstTrackBlock = 3;  // header, INFO, TMAP and the TRKS entries fill blocks 0-2

// INFO, as the WOZ reference numbers its bytes.
constexpr std::size_t kInfoVersion = 0;
constexpr std::size_t kInfoDiskType = 1;
constexpr std::size_t kInfoCleaned = 4;
constexpr std::size_t kInfoCreator = 5;
constexpr std::size_t kCreatorBytes = 32;
constexpr std::size_t kInfoSides = 37;
constexpr std::size_t kInfoBootFormat = 38;
constexpr std::size_t kInfoBitTiming = 39;
constexpr std::size_t kInfoLargestTrack = 44;
constexpr std::uint8_t kBootSector16 = 1;
constexpr std::uint8_t kBitTiming525 = 32;  // in 125 ns units: 4 us
constexpr std::uint8_t kBitTiming35 = 16;   // 2 us

// A 3.5-inch track as the IIgs formats it: the drive turns slower on the
// outer zones, so that each zone's track is as long as a turn at its speed
// (394, 429, 472, 525 and 590 rpm, 2 us a bit: 30,000,000 / rpm bits). The
// sectors go round in 2:1 interleave, each after a gap of 36 self-sync
// bytes; the gap before the first fills the turn.
constexpr std::array<std::size_t, 5> kZoneBits{76142, 69930, 63559, 57142, 50847};
constexpr std::size_t kGap35 = 36;
constexpr std::size_t kAddressGap35 = 5;
constexpr std::size_t kSector35Bits =
    8 * (3 + 5 + 2) + kSyncBits * kAddressGap35 + 8 * (3 + 1 + kData35Nibbles + kCheck35Nibbles + 2);
constexpr std::uint8_t kFormat35OneSide = 0x02;  // interleave 2
constexpr std::uint8_t kFormat35TwoSides = 0x22;  // and bit 5: two sides

// A track's bits, most significant first, as TRKS holds them.
class BitStream {
 public:
  void put(std::uint8_t nibble, std::size_t zeros = 0) {
    for (int b = 7; b >= 0; --b) put_bit((nibble >> b) & 1);
    for (std::size_t i = 0; i < zeros; ++i) put_bit(0);
  }
  void put(std::span<const std::uint8_t> nibbles) {
    for (std::uint8_t n : nibbles) put(n);
  }
  void sync(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put(0xFF, kSyncBits - 8);
  }
  std::vector<std::uint8_t> bytes;
  std::size_t bits = 0;

 private:
  void put_bit(unsigned bit) {
    if (bits % 8 == 0) bytes.push_back(0);
    if (bit != 0) bytes.back() = static_cast<std::uint8_t>(bytes.back() | (0x80 >> (bits % 8)));
    ++bits;
  }
};

void put_4and4(BitStream& stream, std::uint8_t value) { stream.put(encode_4and4(value)); }

BitStream track_stream(std::span<const std::uint8_t> dos_disk, std::size_t track, std::uint8_t volume) {
  BitStream stream;
  stream.sync(kFirstGap);
  const auto t = static_cast<std::uint8_t>(track);
  for (std::size_t p = 0; p < kSectors; ++p) {
    const auto s = static_cast<std::uint8_t>(p);
    stream.put(std::array<std::uint8_t, 3>{0xD5, 0xAA, 0x96});
    for (std::uint8_t v : {volume, t, s, static_cast<std::uint8_t>(volume ^ t ^ s)}) put_4and4(stream, v);
    stream.put(std::array<std::uint8_t, 3>{0xDE, 0xAA, 0xEB});
    stream.sync(kAddressGap);
    Sector sector{};
    std::copy_n(dos_disk.begin() + static_cast<std::ptrdiff_t>((track * kSectors + logical_sector(p)) * kSectorBytes),
                kSectorBytes, sector.begin());
    stream.put(std::array<std::uint8_t, 3>{0xD5, 0xAA, 0xAD});
    stream.put(encode_6and2(sector));
    stream.put(std::array<std::uint8_t, 3>{0xDE, 0xAA, 0xEB});
    stream.sync(kSectorGap);
  }
  return stream;
}

void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void add_chunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  std::memcpy(out.data() + at, id, 4);
  put_le(out, at + 4, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
}

// Write protection, synchronised tracks, compatible hardware and required
// RAM stay 0: the disk is not protected, its tracks were never read by a
// drive to be out of step, and a disk of files runs nothing of its own to
// need a machine or memory (0 is "unknown" for both).
std::vector<std::uint8_t> info_chunk(std::size_t largest_blocks) {
  std::vector<std::uint8_t> info(kInfoBytes, 0);
  info[kInfoVersion] = 2;
  info[kInfoDiskType] = 1;  // 5.25-inch
  info[kInfoCleaned] = 1;   // made, not read: no stray bits to clean
  const std::string creator = std::string("Pelnor ") + PELNOR_VERSION;
  std::memset(info.data() + kInfoCreator, ' ', kCreatorBytes);
  std::memcpy(info.data() + kInfoCreator, creator.data(), std::min(creator.size(), kCreatorBytes));
  info[kInfoSides] = 1;
  info[kInfoBootFormat] = kBootSector16;
  info[kInfoBitTiming] = kBitTiming525;
  put_le(info, kInfoLargestTrack, static_cast<std::uint32_t>(largest_blocks), 2);
  return info;
}

// Track t at quarter track 4t and the quarter tracks on either side, as a
// drive's head reads a whole track there too; the half tracks between are
// empty.
std::vector<std::uint8_t> tmap_chunk() {
  std::vector<std::uint8_t> tmap(kMapEntries, 0xFF);
  for (std::size_t t = 0; t < kTracks; ++t) {
    const auto index = static_cast<std::uint8_t>(t);
    tmap[4 * t] = index;
    tmap[4 * t + 1] = index;
    if (t > 0) tmap[4 * t - 1] = index;
  }
  return tmap;
}

// The sectors round a track of `count` in 2:1 interleave: each two places
// after the one before, the next free place when that one is taken.
std::vector<std::size_t> interleave35(std::size_t count) {
  std::vector<std::size_t> at(count, count);
  std::size_t place = 0;
  for (std::size_t s = 0; s < count; ++s) {
    while (at[place] != count) place = (place + 1) % count;
    at[place] = s;
    place = (place + 2) % count;
  }
  return at;
}

void put_values(BitStream& stream, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t v : values) stream.put(value_nibble(v));
}

BitStream track_stream35(std::span<const std::uint8_t> blocks, std::size_t track, std::size_t side,
                         std::size_t sides) {
  BitStream stream;
  const std::size_t count = sectors_on_track35(track);
  stream.sync((kZoneBits[track / 16] - count * (kSector35Bits + kSyncBits * kGap35)) / kSyncBits);
  const auto low = static_cast<std::uint8_t>(track & 0x3F);
  const auto high = static_cast<std::uint8_t>((side << 5) | (track >> 6));
  const std::uint8_t format = sides == 2 ? kFormat35TwoSides : kFormat35OneSide;
  const std::size_t first = first_block35(track, side, sides);
  for (std::size_t s : interleave35(count)) {
    const auto sector = static_cast<std::uint8_t>(s);
    stream.put(std::array<std::uint8_t, 3>{0xD5, 0xAA, 0x96});
    put_values(stream, {low, sector, high, format, static_cast<std::uint8_t>(low ^ sector ^ high ^ format)});
    stream.put(std::array<std::uint8_t, 2>{0xDE, 0xAA});
    stream.sync(kAddressGap35);
    Sector35 bytes{};  // the tag: zeros, as ProDOS leaves it
    std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>((first + s) * kBlockBytes35), kBlockBytes35,
                bytes.begin() + kTag35);
    stream.put(std::array<std::uint8_t, 3>{0xD5, 0xAA, 0xAD});
    put_values(stream, {sector});
    stream.put(encode_gcr35(bytes));
    stream.put(std::array<std::uint8_t, 2>{0xDE, 0xAA});
    stream.sync(kGap35);
  }
  return stream;
}

// A 3.5-inch disk's INFO: as the 5.25-inch one's but for the type, the
// sides, the bit timing, and no boot sector format (0: for 5.25-inch disks).
std::vector<std::uint8_t> info35_chunk(std::size_t largest_blocks, std::size_t sides) {
  std::vector<std::uint8_t> info = info_chunk(largest_blocks);
  info[kInfoDiskType] = 2;
  info[kInfoSides] = static_cast<std::uint8_t>(sides);
  info[kInfoBootFormat] = 0;
  info[kInfoBitTiming] = kBitTiming35;
  return info;
}

// The file around its streams; `tmap` points at them in order.
std::vector<std::uint8_t> woz_file(std::vector<BitStream>& streams, const std::vector<std::uint8_t>& info,
                                   const std::vector<std::uint8_t>& tmap) {
  std::vector<std::uint8_t> out{'W', 'O', 'Z', '2', 0xFF, 0x0A, 0x0D, 0x0A, 0, 0, 0, 0};
  add_chunk(out, "INFO", info);
  add_chunk(out, "TMAP", tmap);
  std::vector<std::uint8_t> trks(kFirstTrackBlock * kBlock - out.size() - 8, 0);
  std::size_t block = kFirstTrackBlock;
  for (std::size_t t = 0; t < streams.size(); ++t) {
    std::vector<std::uint8_t>& bytes = streams[t].bytes;
    const std::size_t blocks = (bytes.size() + kBlock - 1) / kBlock;
    put_le(trks, t * kTrackEntry, static_cast<std::uint32_t>(block), 2);
    put_le(trks, t * kTrackEntry + 2, static_cast<std::uint32_t>(blocks), 2);
    put_le(trks, t * kTrackEntry + 4, static_cast<std::uint32_t>(streams[t].bits), 4);
    bytes.resize(blocks * kBlock, 0);
    trks.insert(trks.end(), bytes.begin(), bytes.end());
    block += blocks;
  }
  add_chunk(out, "TRKS", trks);
  put_le(out, 8, crc32(out.data() + kWozHeader, out.size() - kWozHeader), 4);
  return out;
}

std::size_t largest_of(const std::vector<BitStream>& streams) {
  std::size_t largest = 0;
  for (const BitStream& s : streams) largest = std::max(largest, (s.bytes.size() + kBlock - 1) / kBlock);
  return largest;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> dos_disk, std::uint8_t volume) {
  std::vector<BitStream> streams;
  for (std::size_t t = 0; t < kTracks; ++t) streams.push_back(track_stream(dos_disk, t, volume));
  return woz_file(streams, info_chunk(largest_of(streams)), tmap_chunk());
}

// TMAP entry 2t + s is track t, side s; the streams go track by track,
// side 0 then side 1.
std::vector<std::uint8_t> encode35(std::span<const std::uint8_t> blocks, std::size_t sides) {
  std::vector<BitStream> streams;
  std::vector<std::uint8_t> tmap(kMapEntries, 0xFF);
  for (std::size_t t = 0; t < kTracks35; ++t) {
    for (std::size_t side = 0; side < sides; ++side) {
      tmap[2 * t + side] = static_cast<std::uint8_t>(streams.size());
      streams.push_back(track_stream35(blocks, t, side, sides));
    }
  }
  return woz_file(streams, info35_chunk(largest_of(streams), sides), tmap);
}

// Read back as any WOZ file is and compared with what it was made from;
// why not, if it does not read back.
std::string read_back_problem(const std::vector<std::uint8_t>& woz, std::span<const std::uint8_t> disk) {
  const NibbleDisk back = read_woz(woz);
  std::string wrong = back.problem;
  if (wrong.empty() && !back.damage.empty()) wrong = back.damage.front().text;
  if (wrong.empty() && !std::equal(disk.begin(), disk.end(), back.sectors.begin(), back.sectors.end())) {
    wrong = "its sectors read back otherwise";
  }
  if (wrong.empty()) return {};
  return "the WOZ file made does not read back to the disk (" + wrong + "); nothing is written";
}

}  // namespace

WozFile write_woz525(std::span<const std::uint8_t> dos_disk, std::uint8_t volume) {
  WozFile woz;
  if (dos_disk.size() != kDiskBytes) {
    woz.problem = "a 5.25-inch WOZ disk holds 143360 bytes, not " + std::to_string(dos_disk.size());
    return woz;
  }
  woz.bytes = encode(dos_disk, volume);
  woz.problem = read_back_problem(woz.bytes, dos_disk);  // before it goes anywhere
  if (!woz.problem.empty()) woz.bytes.clear();
  return woz;
}

WozFile write_woz35(std::span<const std::uint8_t> blocks) {
  WozFile woz;
  const std::size_t one_side = first_block35(kTracks35, 0, 1) * kBlockBytes35;
  if (blocks.size() != one_side && blocks.size() != 2 * one_side) {
    woz.problem = "a 3.5-inch WOZ disk holds 409600 or 819200 bytes, not " + std::to_string(blocks.size());
    return woz;
  }
  woz.bytes = encode35(blocks, blocks.size() == one_side ? 1 : 2);
  woz.problem = read_back_problem(woz.bytes, blocks);
  if (!woz.problem.empty()) woz.bytes.clear();
  return woz;
}

}  // namespace pelnor::media
