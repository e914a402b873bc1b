#include "media/nibble_track.hpp"

namespace pelnor::media {

namespace {

constexpr std::array<std::uint8_t, 64> kNibbles{
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

constexpr std::uint8_t kNone = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  for (auto& v : values) v = kNone;
  for (std::size_t i = 0; i < kNibbles.size(); ++i) values[kNibbles[i]] = static_cast<std::uint8_t>(i);
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

constexpr std::size_t kTwos = 86;  // the values holding the bytes' low two bits
constexpr std::size_t kAddressNibbles = 8;  // volume, track, sector, checksum: two nibbles each
// How far past an address field its data field may start: the gap DOS and
// ProDOS write is 5 to 10 self-sync bytes; a field farther off belongs to
// no address field.
constexpr std::size_t kMostGap = 48;

std::uint8_t swap2(std::uint8_t bits) { return static_cast<std::uint8_t>(((bits & 1) << 1) | ((bits >> 1) & 1)); }

bool mark_at(std::span<const std::uint8_t> n, std::size_t i, std::uint8_t third) {
  return i + 3 <= n.size() && n[i] == 0xD5 && n[i + 1] == 0xAA && n[i + 2] == third;
}

// Where the data field after an address field ending at `from` starts (its
// first data nibble), if one does before another address field.
std::optional<std::size_t> data_field_after(std::span<const std::uint8_t> n, std::size_t from) {
  for (std::size_t i = from; i < from + kMostGap && i + 3 <= n.size(); ++i) {
    if (mark_at(n, i, 0x96)) return std::nullopt;
    if (mark_at(n, i, 0xAD)) return i + 3;
  }
  return std::nullopt;
}

}  // namespace

std::array<std::uint8_t, 2> encode_4and4(std::uint8_t value) {
  return {static_cast<std::uint8_t>((value >> 1) | 0xAA), static_cast<std::uint8_t>(value | 0xAA)};
}

std::uint8_t decode_4and4(std::uint8_t odd, std::uint8_t even) {
  return static_cast<std::uint8_t>(((odd << 1) | 1) & even);
}

std::optional<std::uint8_t> nibble_value(std::uint8_t nibble) {
  if (kValues[nibble] == kNone) return std::nullopt;
  return kValues[nibble];
}

std::uint8_t value_nibble(std::uint8_t value) { return kNibbles[value & 0x3F]; }

bool decode_6and2(std::span<const std::uint8_t, kDataNibbles> nibbles, Sector& sector) {
  std::array<std::uint8_t, kDataNibbles - 1> v{};
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::uint8_t value = kValues[nibbles[i]];
    if (value == kNone) return false;
    v[i] = previous = static_cast<std::uint8_t>(previous ^ value);
  }
  const std::uint8_t check = kValues[nibbles[kDataNibbles - 1]];
  if (check == kNone || check != previous) return false;
  for (std::size_t j = 0; j < kSectorBytes; ++j) {
    const std::uint8_t low = swap2(static_cast<std::uint8_t>((v[j % kTwos] >> (2 * (j / kTwos))) & 3));
    sector[j] = static_cast<std::uint8_t>((v[kTwos + j] << 2) | low);
  }
  return true;
}

std::array<std::uint8_t, kDataNibbles> encode_6and2(const Sector& sector) {
  std::array<std::uint8_t, kDataNibbles - 1> v{};
  for (std::size_t j = 0; j < kSectorBytes; ++j) {
    const std::uint8_t low = swap2(static_cast<std::uint8_t>(sector[j] & 3));
    v[j % kTwos] = static_cast<std::uint8_t>(v[j % kTwos] | (low << (2 * (j / kTwos))));
    v[kTwos + j] = static_cast<std::uint8_t>(sector[j] >> 2);
  }
  std::array<std::uint8_t, kDataNibbles> nibbles{};
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    nibbles[i] = kNibbles[(v[i] ^ previous) & 0x3F];
    previous = v[i];
  }
  nibbles[kDataNibbles - 1] = kNibbles[previous];
  return nibbles;
}

std::vector<std::uint8_t> latch_nibbles(std::span<const std::uint8_t> bits, std::size_t bit_count,
                                        std::size_t turns) {
  std::vector<std::uint8_t> nibbles;
  if (bit_count == 0 || bit_count > bits.size() * 8) return nibbles;
  nibbles.reserve(bit_count / 8 * turns + 1);
  unsigned latch = 0;
  for (std::size_t turn = 0; turn < turns; ++turn) {
    for (std::size_t i = 0; i < bit_count; ++i) {
      latch = ((latch << 1) | ((bits[i / 8] >> (7 - i % 8)) & 1)) & 0xFF;
      if (latch & 0x80) {
        nibbles.push_back(static_cast<std::uint8_t>(latch));
        latch = 0;
      }
    }
  }
  return nibbles;
}

TrackRead read_track(std::span<const std::uint8_t> n, std::size_t track) {
  TrackRead read;
  for (std::size_t i = 0; i + 3 <= n.size(); ++i) {
    if (mark_at(n, i, 0xB5)) read.thirteen_sector = true;
    if (!mark_at(n, i, 0x96) || i + 3 + kAddressNibbles > n.size()) continue;
    std::array<std::uint8_t, 4> field{};
    for (std::size_t k = 0; k < field.size(); ++k) field[k] = decode_4and4(n[i + 3 + 2 * k], n[i + 4 + 2 * k]);
    if ((field[0] ^ field[1] ^ field[2]) != field[3]) continue;
    ++read.address_fields;
    const std::size_t sector = field[2];
    if (field[1] != track || sector >= kSectors) {
      ++read.other_track;
      continue;
    }
    if (read.found[sector]) continue;
    const std::optional<std::size_t> data = data_field_after(n, i + 3 + kAddressNibbles);
    if (!data || *data + kDataNibbles > n.size()) continue;
    if (decode_6and2(std::span<const std::uint8_t, kDataNibbles>(n.data() + *data, kDataNibbles),
                     read.data[sector])) {
      read.found[sector] = true;
      read.bad_data[sector] = false;
    } else {
      read.bad_data[sector] = true;
    }
  }
  return read;
}

}  // namespace pelnor::media
