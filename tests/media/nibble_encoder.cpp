#include "nibble_encoder.hpp"

#include <algorithm>
#include <cstring>

namespace pelnor::testing {

namespace {

// The 64 disk nibbles of 6-and-2, in value order (the formats' table).
constexpr std::array<std::uint8_t, 64> kWrite{
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
// The DOS sector each physical sector holds (DOS 3.3's interleave).
constexpr std::array<std::uint8_t, 16> kLogicalOfPhysical{0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};

constexpr std::size_t kTrackStartSync = 48;
constexpr std::size_t kAfterAddressSync = 6;
constexpr std::size_t kAfterDataSync = 20;
constexpr std::uint8_t kVolume = 254;
constexpr std::size_t kTracks = 35;

void put_4and4(Nibbles& out, std::uint8_t v) {
  out.push_back(static_cast<std::uint8_t>((v >> 1) | 0xAA));
  out.push_back(static_cast<std::uint8_t>(v | 0xAA));
}

// A track's nibbles, each marked as a self-sync byte or not.
struct Track {
  Nibbles nibbles;
  std::vector<bool> sync;
  void add(const Nibbles& n) {
    nibbles.insert(nibbles.end(), n.begin(), n.end());
    sync.insert(sync.end(), n.size(), false);
  }
  void add_sync(std::size_t count) {
    nibbles.insert(nibbles.end(), count, 0xFF);
    sync.insert(sync.end(), count, true);
  }
};

Track track_of(const std::vector<std::uint8_t>& disk, std::size_t t, const SectorEdit& edit) {
  Track track;
  track.add_sync(kTrackStartSync);
  for (std::size_t p = 0; p < 16; ++p) {
    SectorNibbles sector{p, {0xD5, 0xAA, 0x96}, {0xD5, 0xAA, 0xAD}};
    const auto tr = static_cast<std::uint8_t>(t);
    const auto se = static_cast<std::uint8_t>(p);
    for (std::uint8_t v : {kVolume, tr, se, static_cast<std::uint8_t>(kVolume ^ tr ^ se)}) put_4and4(sector.address, v);
    sector.address.insert(sector.address.end(), {0xDE, 0xAA, 0xEB});
    const Nibbles data = encode_sector(disk.data() + (t * 16 + kLogicalOfPhysical[p]) * 256);
    sector.data.insert(sector.data.end(), data.begin(), data.end());
    sector.data.insert(sector.data.end(), {0xDE, 0xAA, 0xEB});
    if (edit) edit(t, sector);
    track.add(sector.address);
    track.add_sync(kAfterAddressSync);
    track.add(sector.data);
    track.add_sync(kAfterDataSync);
  }
  return track;
}

// The track as a bit stream: a self-sync byte is FF and two 0 bits.
std::vector<std::uint8_t> bits_of(const Track& track, std::size_t& bit_count) {
  std::vector<bool> bits;
  for (std::size_t i = 0; i < track.nibbles.size(); ++i) {
    for (int b = 7; b >= 0; --b) bits.push_back(((track.nibbles[i] >> b) & 1) != 0);
    if (track.sync[i]) bits.insert(bits.end(), 2, false);
  }
  // Cut where no sector starts, so that one lies across the stream's end.
  std::rotate(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(bits.size() / 3 + 5), bits.end());
  bit_count = bits.size();
  std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  return bytes;
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v);
  put16(out, at + 2, v >> 16);
}

void add_chunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  std::memcpy(out.data() + at, id, 4);
  put32(out, at + 4, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> info_chunk(bool version2, std::size_t largest_blocks) {
  std::vector<std::uint8_t> info(60, 0);
  info[0] = version2 ? 2 : 1;
  info[1] = 1;  // 5.25-inch
  info[4] = 1;  // cleaned
  const char creator[] = "Pelnor tests";
  std::memset(info.data() + 5, ' ', 32);
  std::memcpy(info.data() + 5, creator, sizeof creator - 1);
  if (version2) {
    info[37] = 1;   // one side
    info[38] = 1;   // 16-sector boot sector
    info[39] = 32;  // 4 us a bit
    put16(info, 44, static_cast<std::uint32_t>(largest_blocks));
  }
  return info;
}

std::vector<std::uint8_t> tmap_chunk() {
  std::vector<std::uint8_t> tmap(160, 0xFF);
  for (std::size_t t = 0; t < kTracks; ++t) {
    tmap[4 * t] = static_cast<std::uint8_t>(t);
    if (t > 0) tmap[4 * t - 1] = static_cast<std::uint8_t>(t);
    tmap[4 * t + 1] = static_cast<std::uint8_t>(t);
  }
  return tmap;
}

std::vector<std::uint8_t> woz(const std::vector<std::uint8_t>& disk, bool version2, const SectorEdit& edit) {
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<std::size_t> counts;
  std::size_t largest = 0;
  for (std::size_t t = 0; t < kTracks; ++t) {
    std::size_t count = 0;
    streams.push_back(bits_of(track_of(disk, t, edit), count));
    counts.push_back(count);
    largest = std::max(largest, (streams.back().size() + 511) / 512);
  }
  std::vector<std::uint8_t> out{'W', 'O', 'Z', static_cast<std::uint8_t>(version2 ? '2' : '1'), 0xFF, 0x0A, 0x0D, 0x0A,
                                0, 0, 0, 0};
  add_chunk(out, "INFO", info_chunk(version2, largest));
  add_chunk(out, "TMAP", tmap_chunk());
  std::vector<std::uint8_t> trks;
  if (version2) {
    trks.assign(160 * 8, 0);
    const std::size_t first_block = (out.size() + 8 + trks.size() + 511) / 512;
    trks.resize(first_block * 512 - out.size() - 8, 0);
    std::size_t block = first_block;
    for (std::size_t t = 0; t < kTracks; ++t) {
      const std::size_t blocks = (streams[t].size() + 511) / 512;
      put16(trks, t * 8, static_cast<std::uint32_t>(block));
      put16(trks, t * 8 + 2, static_cast<std::uint32_t>(blocks));
      put32(trks, t * 8 + 4, static_cast<std::uint32_t>(counts[t]));
      streams[t].resize(blocks * 512, 0);
      trks.insert(trks.end(), streams[t].begin(), streams[t].end());
      block += blocks;
    }
  } else {
    for (std::size_t t = 0; t < kTracks; ++t) {
      std::vector<std::uint8_t> entry(6656, 0);
      std::copy(streams[t].begin(), streams[t].end(), entry.begin());
      put16(entry, 6646, static_cast<std::uint32_t>(streams[t].size()));
      put16(entry, 6648, static_cast<std::uint32_t>(counts[t]));
      put16(entry, 6650, 0xFFFF);
      trks.insert(trks.end(), entry.begin(), entry.end());
    }
  }
  add_chunk(out, "TRKS", trks);
  const std::string meta = "title\tPelnor test disk\npublisher\tPelnor\n";
  add_chunk(out, "META", std::vector<std::uint8_t>(meta.begin(), meta.end()));
  set_woz_crc(out);
  return out;
}

// zlib's CRC32, a bit at a time.
std::uint32_t crc32_of(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The IIgs' GCR: the 524 bytes of a tag and a block as 699 nibbles, under
// three running checksums (then four nibbles of them), each byte XORed with
// one before it goes down; groups of three bytes, their top bits first.
Nibbles encode_gcr(const std::vector<std::uint8_t>& bytes) {
  Nibbles out;
  unsigned c1 = 0, c2 = 0, c3 = 0;
  auto group = [&out](std::uint8_t a, std::uint8_t b, std::uint8_t c, bool three) {
    out.push_back(kWrite[((a & 0xC0) >> 2) | ((b & 0xC0) >> 4) | (three ? (c & 0xC0) >> 6 : 0)]);
    out.push_back(kWrite[a & 0x3F]);
    out.push_back(kWrite[b & 0x3F]);
    if (three) out.push_back(kWrite[c & 0x3F]);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    c1 = (c1 & 0xFF) << 1;
    if (c1 & 0x100) c1 |= 1;
    const std::uint8_t a = bytes[i];
    c3 += a;
    if (c1 & 0x100) {
      c3++;
      c1 &= 0xFF;
    }
    const auto wa = static_cast<std::uint8_t>(a ^ c1);
    const std::uint8_t b = bytes[i + 1];
    c2 += b;
    if (c3 > 0xFF) {
      c2++;
      c3 &= 0xFF;
    }
    const auto wb = static_cast<std::uint8_t>(b ^ c3);
    const bool three = i + 2 < bytes.size();
    std::uint8_t wc = 0;
    if (three) {
      const std::uint8_t c = bytes[i + 2];
      c1 += c;
      if (c2 > 0xFF) {
        c1++;
        c2 &= 0xFF;
      }
      wc = static_cast<std::uint8_t>(c ^ c2);
    }
    group(wa, wb, wc, three);
  }
  group(static_cast<std::uint8_t>(c3), static_cast<std::uint8_t>(c2), static_cast<std::uint8_t>(c1), true);
  return out;
}

std::size_t sectors35(std::size_t track) { return 12 - track / 16; }

// The sector at each place round a track: 2:1 interleave, each sector two
// places after the one before, skipping those taken.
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

Track track35(const std::vector<std::uint8_t>& blocks, std::size_t t, std::size_t side, std::size_t sides,
              std::size_t first_block, const Sector35Edit& edit) {
  Track track;
  track.add_sync(200);
  const std::uint8_t format = sides == 2 ? 0x22 : 0x02;
  for (std::size_t s : interleave35(sectors35(t))) {
    SectorNibbles sector{s, {0xD5, 0xAA, 0x96}, {0xD5, 0xAA, 0xAD}};
    const auto low = static_cast<std::uint8_t>(t & 0x3F);
    const auto se = static_cast<std::uint8_t>(s);
    const auto si = static_cast<std::uint8_t>((side << 5) | (t >> 6));
    for (std::uint8_t v : {low, se, si, format, static_cast<std::uint8_t>(low ^ se ^ si ^ format)}) {
      sector.address.push_back(kWrite[v]);
    }
    sector.address.insert(sector.address.end(), {0xDE, 0xAA});
    std::vector<std::uint8_t> bytes(12, 0);
    const auto from = blocks.begin() + static_cast<std::ptrdiff_t>((first_block + s) * 512);
    bytes.insert(bytes.end(), from, from + 512);
    sector.data.push_back(kWrite[s]);
    const Nibbles data = encode_gcr(bytes);
    sector.data.insert(sector.data.end(), data.begin(), data.end());
    sector.data.insert(sector.data.end(), {0xDE, 0xAA});
    if (edit) edit(t, side, sector);
    track.add(sector.address);
    track.add_sync(5);
    track.add(sector.data);
    track.add_sync(36);
  }
  return track;
}

}  // namespace

Nibbles encode_sector(const std::uint8_t* bytes) {
  std::array<std::uint8_t, 342> v{};
  for (std::size_t j = 0; j < 256; ++j) {
    const std::uint8_t low = bytes[j] & 3;
    const auto swapped = static_cast<std::uint8_t>(((low & 1) << 1) | (low >> 1));
    v[j % 86] = static_cast<std::uint8_t>(v[j % 86] | (swapped << (2 * (j / 86))));
    v[86 + j] = static_cast<std::uint8_t>(bytes[j] >> 2);
  }
  Nibbles out;
  std::uint8_t previous = 0;
  for (std::uint8_t value : v) {
    out.push_back(kWrite[value ^ previous]);
    previous = value;
  }
  out.push_back(kWrite[previous]);
  return out;
}

Nibbles encode_track(const std::vector<std::uint8_t>& dos_disk, std::size_t track, const SectorEdit& edit) {
  return track_of(dos_disk, track, edit).nibbles;
}

std::string kind_name(NibbleKind kind) {
  switch (kind) {
    case NibbleKind::nib: return "nib";
    case NibbleKind::nb2: return "nb2";
    case NibbleKind::woz1: return "woz1";
    case NibbleKind::woz2: return "woz2";
  }
  return "?";
}

std::vector<std::uint8_t> encode_disk(const std::vector<std::uint8_t>& dos_disk, NibbleKind kind,
                                      const SectorEdit& edit) {
  if (kind == NibbleKind::woz1 || kind == NibbleKind::woz2) return woz(dos_disk, kind == NibbleKind::woz2, edit);
  const std::size_t length = kind == NibbleKind::nib ? 6656 : 6384;
  std::vector<std::uint8_t> out;
  for (std::size_t t = 0; t < kTracks; ++t) {
    Nibbles n = encode_track(dos_disk, t, edit);
    n.resize(length, 0xFF);
    std::rotate(n.begin(), n.begin() + 3001, n.end());  // a sector across the track's end
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

std::vector<std::uint8_t> encode_disk35(const std::vector<std::uint8_t>& blocks, const Sector35Edit& edit,
                                        std::size_t tracks) {
  const std::size_t sides = blocks.size() / 512 == 1600 ? 2 : 1;
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<std::size_t> counts;
  std::vector<std::uint8_t> tmap(160, 0xFF);
  std::size_t block = 0;
  std::size_t largest = 0;
  for (std::size_t t = 0; t < 80; ++t) {
    for (std::size_t side = 0; side < sides; ++side) {
      if (t < tracks) {
        tmap[2 * t + side] = static_cast<std::uint8_t>(streams.size());
        std::size_t count = 0;
        streams.push_back(bits_of(track35(blocks, t, side, sides, block, edit), count));
        counts.push_back(count);
        largest = std::max(largest, (streams.back().size() + 511) / 512);
      }
      block += sectors35(t);
    }
  }
  std::vector<std::uint8_t> out{'W', 'O', 'Z', '2', 0xFF, 0x0A, 0x0D, 0x0A, 0, 0, 0, 0};
  std::vector<std::uint8_t> info = info_chunk(true, largest);
  info[1] = 2;  // 3.5-inch
  info[37] = static_cast<std::uint8_t>(sides);
  info[38] = 0;
  info[39] = 16;  // 2 us a bit
  add_chunk(out, "INFO", info);
  add_chunk(out, "TMAP", tmap);
  std::vector<std::uint8_t> trks(160 * 8, 0);
  trks.resize(3 * 512 - out.size() - 8, 0);
  std::size_t at = 3;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::size_t count = (streams[i].size() + 511) / 512;
    put16(trks, i * 8, static_cast<std::uint32_t>(at));
    put16(trks, i * 8 + 2, static_cast<std::uint32_t>(count));
    put32(trks, i * 8 + 4, static_cast<std::uint32_t>(counts[i]));
    streams[i].resize(count * 512, 0);
    trks.insert(trks.end(), streams[i].begin(), streams[i].end());
    at += count;
  }
  add_chunk(out, "TRKS", trks);
  set_woz_crc(out);
  return out;
}

void set_woz_crc(std::vector<std::uint8_t>& woz, bool zero) {
  put32(woz, 8, zero ? 0 : crc32_of(woz.data() + 12, woz.size() - 12));
}

}  // namespace pelnor::testing
