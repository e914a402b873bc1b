/*
 * Builds a DOS 3.3 disk image in memory, byte by byte. The constructor lays down a VTOC on 17/0
 * and a catalog chain from 17/15 down to 17/1; the put_ helpers then write entries, T/S lists and
 * data sectors wherever the caller says. Every track/sector becomes an image offset through
 * sector(). The VTOC bitmap is kept through map_byte and map_bit, where a set bit means free.
 * put_list and put_data mark their own sector used, put_entry touches only the catalog, and
 * put_file calls all three; counting and binary_stored make contents to store and compare.
 */
#include "hand_disk.hpp"

#include <algorithm>

namespace pelnor::testing::dos33 {

namespace {

// Bitmap of track t at $38 + 4t: byte 0 sectors 15-8, byte 1 sectors 7-0.
std::uint8_t* map_byte(std::uint8_t* vtoc, TrackSector at) {
  // Example: 18/14 lands on byte $38 + 72 = $80, and map_bit gives bit 14 % 8 = 6 of it.
  return vtoc + 0x38 + 4 * at.track + (at.sector >= 8 ? 0 : 1);
}
std::uint8_t map_bit(TrackSector at) { return static_cast<std::uint8_t>(1 << (at.sector % 8)); }

}  // namespace

// 143360 bytes is 35 tracks × 16 sectors × 256, all zero, so any track the loop below skips reads
// as fully used.
HandDisk::HandDisk(bool dos_tracks) : image(143360, 0) {
  std::uint8_t* v = vtoc();
  v[0x01] = 17;
  v[0x02] = 15;
  v[0x03] = 3;
  v[0x06] = 254;
  v[0x27] = 122;
  v[0x30] = 17;
  v[0x31] = 1;
  v[0x34] = 35;
  v[0x35] = 16;
  v[0x36] = 0x00;
  v[0x37] = 0x01;
  for (int t = dos_tracks ? 3 : 1; t < 35; ++t) {
    if (t == 17) continue;
    v[0x38 + 4 * t] = 0xFF;
    v[0x39 + 4 * t] = 0xFF;
  }
  // Each catalog sector s links to 17/s-1, and 17/1 links to 0/0, which ends the chain before it
  // reaches the VTOC at 17/0.
  for (std::uint8_t s = 15; s >= 1; --s) {
    sector({17, s})[1] = s > 1 ? 17 : 0;
    sector({17, s})[2] = static_cast<std::uint8_t>(s > 1 ? s - 1 : 0);
  }
}

// Example: 17/0 is (17 × 16 + 0) × 256 = $11000, the VTOC offset the reader tests patch.
std::uint8_t* HandDisk::sector(TrackSector at) { return image.data() + (at.track * 16 + at.sector) * 256; }

// Seven 35-byte entries per sector from $0B. Example: i = 8 gives sector 14 at $0B + 35 = $2E. An
// i of 105 or more reaches 17/0 or below.
std::uint8_t* HandDisk::entry(std::size_t i) {
  return sector({17, static_cast<std::uint8_t>(15 - i / 7)}) + 0x0B + (i % 7) * 35;
}

// Clearing the bit marks the sector used; mark_free sets it back.
void HandDisk::mark_used(TrackSector at) {
  std::uint8_t* byte = map_byte(vtoc(), at);
  *byte = static_cast<std::uint8_t>(*byte & ~map_bit(at));
}

void HandDisk::mark_free(TrackSector at) { *map_byte(vtoc(), at) |= map_bit(at); }

void HandDisk::put_entry(std::size_t i, const std::string& name, std::uint8_t type_byte, TrackSector list,
                         std::uint16_t sectors) {
  std::uint8_t* e = entry(i);
  e[0] = list.track;
  e[1] = list.sector;
  e[2] = type_byte;
  // Names longer than 30 characters are cut; bytes $03-$20 always hold exactly 30, and the sector
  // count follows at $21-$22, low byte first.
  for (std::size_t k = 0; k < 30; ++k) e[3 + k] = k < name.size() ? static_cast<std::uint8_t>(name[k] | 0x80) : 0xA0;
  e[0x21] = static_cast<std::uint8_t>(sectors);
  e[0x22] = static_cast<std::uint8_t>(sectors >> 8);
}

void HandDisk::put_list(TrackSector at, const std::vector<TrackSector>& pairs, TrackSector next, std::uint16_t first) {
  std::uint8_t* s = sector(at);
  // Zeroing first makes every pair past `pairs` read as 0/0, and leaves the link and first-sector
  // fields zero unless given.
  std::fill(s, s + 256, 0);
  s[1] = next.track;
  s[2] = next.sector;
  s[5] = static_cast<std::uint8_t>(first);
  s[6] = static_cast<std::uint8_t>(first >> 8);
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    s[0x0C + 2 * j] = pairs[j].track;
    s[0x0D + 2 * j] = pairs[j].sector;
  }
  // Only the list sector is marked; the data sectors it names are marked by put_data.
  mark_used(at);
}

void HandDisk::put_data(TrackSector at, const Bytes& bytes) {
  std::uint8_t* s = sector(at);
  std::fill(s, s + 256, 0);
  // Bytes past 256 are dropped, and a short slice leaves the sector's tail zero.
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 256)), s);
  mark_used(at);
}

void HandDisk::put_file(std::size_t i, const std::string& name, std::uint8_t type_byte, TrackSector list,
                        const std::vector<TrackSector>& data, const Bytes& stored) {
  put_list(list, data);
  for (std::size_t k = 0; k < data.size(); ++k) {
    // Both ends are clamped to stored.size(), so a data sector beyond the stored bytes is written
    // as all zeros. Example: 768 stored bytes over 3 sectors fill each one fully.
    const std::size_t from = std::min(stored.size(), k * 256);
    const std::size_t to = std::min(stored.size(), from + 256);
    put_data(data[k], Bytes(stored.begin() + static_cast<std::ptrdiff_t>(from),
                            stored.begin() + static_cast<std::ptrdiff_t>(to)));
  }
  // The count is the list sector plus one per data sector, so two data sectors give 3.
  put_entry(i, name, type_byte, list, static_cast<std::uint16_t>(1 + data.size()));
}

Bytes counting(std::size_t count, std::uint8_t start) {
  Bytes bytes(count);
  // Wrapping at 251 rather than 256 shifts each sector's pattern. Example: with start 7, byte 256
  // is (7 + 256) % 251 = 12, not 7.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) % 251);
  return bytes;
}

Bytes binary_stored(std::uint16_t address, const Bytes& data) {
  Bytes bytes(4 + data.size());
  // Address, then length, each low byte first. Example: $5800 with 576 bytes gives 00 58 40 02.
  bytes[0] = static_cast<std::uint8_t>(address);
  bytes[1] = static_cast<std::uint8_t>(address >> 8);
  bytes[2] = static_cast<std::uint8_t>(data.size());
  bytes[3] = static_cast<std::uint8_t>(data.size() >> 8);
  std::copy(data.begin(), data.end(), bytes.begin() + 4);
  return bytes;
}

}  // namespace pelnor::testing::dos33
