#include "media/gcr35_track.hpp"

#include <optional>

#include "media/nibble_track.hpp"

namespace pelnor::media {

namespace {

constexpr std::size_t kZoneTracks = 16;
constexpr std::size_t kGroups = (kSector35 + 2) / 3;  // 175: 174 of three bytes, the last of two
constexpr std::size_t kAddressNibbles = 5;            // track, sector, side, format, checksum
// How far past an address field its data field may start: the IIgs leaves
// a few self-sync bytes; a field farther off belongs to no address field.
constexpr std::size_t kMostGap = 48;

bool mark_at(std::span<const std::uint8_t> n, std::size_t i, std::uint8_t third) {
  return i + 3 <= n.size() && n[i] == 0xD5 && n[i + 1] == 0xAA && n[i + 2] == third;
}

// The three running checksums, as the bytes go by. Each byte is written
// XORed with one of them; c1 turns left a bit before each group, and each
// carry out of one sum goes into the next.
struct Checksums {
  unsigned c1 = 0;
  unsigned c2 = 0;
  unsigned c3 = 0;
  void turn() {
    c1 = (c1 & 0xFF) << 1;
    if (c1 & 0x100) c1 |= 1;
  }
  std::uint8_t mask_a() const { return static_cast<std::uint8_t>(c1); }
  void add_a(std::uint8_t a) {
    c3 += a;
    if (c1 & 0x100) {
      ++c3;
      c1 &= 0xFF;
    }
  }
  std::uint8_t mask_b() const { return static_cast<std::uint8_t>(c3); }
  void add_b(std::uint8_t b) {
    c2 += b;
    if (c3 > 0xFF) {
      ++c2;
      c3 &= 0xFF;
    }
  }
  std::uint8_t mask_c() const { return static_cast<std::uint8_t>(c2); }
  void add_c(std::uint8_t c) {
    c1 += c;
    if (c2 > 0xFF) {
      ++c1;
      c2 &= 0xFF;
    }
  }
};

// Three bytes as four nibbles: their top two bits together first.
void put_group(std::uint8_t*& out, std::uint8_t a, std::uint8_t b, std::uint8_t c, bool three) {
  *out++ = value_nibble(static_cast<std::uint8_t>(((a >> 2) & 0x30) | ((b >> 4) & 0x0C) | (three ? c >> 6 : 0)));
  *out++ = value_nibble(a & 0x3F);
  *out++ = value_nibble(b & 0x3F);
  if (three) *out++ = value_nibble(c & 0x3F);
}

// Four nibbles (or three) back into three bytes (or two); false for a byte
// that is no nibble.
bool get_group(const std::uint8_t*& in, std::array<std::uint8_t, 3>& bytes, bool three) {
  std::array<std::uint8_t, 4> v{};
  for (std::size_t i = 0; i < (three ? 4u : 3u); ++i) {
    const std::optional<std::uint8_t> value = nibble_value(*in++);
    if (!value) return false;
    v[i] = *value;
  }
  bytes[0] = static_cast<std::uint8_t>(v[1] | ((v[0] << 2) & 0xC0));
  bytes[1] = static_cast<std::uint8_t>(v[2] | ((v[0] << 4) & 0xC0));
  bytes[2] = static_cast<std::uint8_t>(v[3] | ((v[0] << 6) & 0xC0));
  return true;
}

std::optional<std::size_t> data_field_after(std::span<const std::uint8_t> n, std::size_t from) {
  for (std::size_t i = from; i < from + kMostGap && i + 3 <= n.size(); ++i) {
    if (mark_at(n, i, 0x96)) return std::nullopt;
    if (mark_at(n, i, 0xAD)) return i + 3;
  }
  return std::nullopt;
}

}  // namespace

std::size_t sectors_on_track35(std::size_t track) { return kMostSectors35 - track / kZoneTracks; }

std::size_t first_block35(std::size_t track, std::size_t side, std::size_t sides) {
  std::size_t block = 0;
  for (std::size_t t = 0; t < track; ++t) block += sides * sectors_on_track35(t);
  return block + side * sectors_on_track35(track);
}

std::array<std::uint8_t, kData35Nibbles + kCheck35Nibbles> encode_gcr35(const Sector35& sector) {
  std::array<std::uint8_t, kData35Nibbles + kCheck35Nibbles> nibbles{};
  std::uint8_t* out = nibbles.data();
  Checksums sums;
  for (std::size_t g = 0; g < kGroups; ++g) {
    const bool three = 3 * g + 2 < kSector35;
    sums.turn();
    const std::uint8_t a = sector[3 * g];
    const auto wa = static_cast<std::uint8_t>(a ^ sums.mask_a());
    sums.add_a(a);
    const std::uint8_t b = sector[3 * g + 1];
    const auto wb = static_cast<std::uint8_t>(b ^ sums.mask_b());
    sums.add_b(b);
    std::uint8_t wc = 0;
    if (three) {
      const std::uint8_t c = sector[3 * g + 2];
      wc = static_cast<std::uint8_t>(c ^ sums.mask_c());
      sums.add_c(c);
    }
    put_group(out, wa, wb, wc, three);
  }
  put_group(out, static_cast<std::uint8_t>(sums.c3), static_cast<std::uint8_t>(sums.c2),
            static_cast<std::uint8_t>(sums.c1), true);
  return nibbles;
}

bool decode_gcr35(std::span<const std::uint8_t, kData35Nibbles + kCheck35Nibbles> nibbles, Sector35& sector) {
  const std::uint8_t* in = nibbles.data();
  Checksums sums;
  std::array<std::uint8_t, 3> w{};
  for (std::size_t g = 0; g < kGroups; ++g) {
    const bool three = 3 * g + 2 < kSector35;
    if (!get_group(in, w, three)) return false;
    sums.turn();
    const auto a = static_cast<std::uint8_t>(w[0] ^ sums.mask_a());
    sums.add_a(a);
    const auto b = static_cast<std::uint8_t>(w[1] ^ sums.mask_b());
    sums.add_b(b);
    sector[3 * g] = a;
    sector[3 * g + 1] = b;
    if (three) {
      const auto c = static_cast<std::uint8_t>(w[2] ^ sums.mask_c());
      sums.add_c(c);
      sector[3 * g + 2] = c;
    }
  }
  if (!get_group(in, w, true)) return false;
  return w[0] == (sums.c3 & 0xFF) && w[1] == (sums.c2 & 0xFF) && w[2] == (sums.c1 & 0xFF);
}

Track35Read read_track35(std::span<const std::uint8_t> n, std::size_t track, std::size_t side) {
  Track35Read read;
  const std::size_t sectors = sectors_on_track35(track);
  for (std::size_t i = 0; i + 3 + kAddressNibbles <= n.size(); ++i) {
    if (!mark_at(n, i, 0x96)) continue;
    std::array<std::uint8_t, kAddressNibbles> field{};
    bool nibbles = true;
    for (std::size_t k = 0; k < field.size() && nibbles; ++k) {
      const std::optional<std::uint8_t> value = nibble_value(n[i + 3 + k]);
      nibbles = value.has_value();
      field[k] = value.value_or(0);
    }
    if (!nibbles || (field[0] ^ field[1] ^ field[2] ^ field[3]) != field[4]) continue;
    ++read.address_fields;
    // The side nibble: the side in bit 5, the track's high bits below it.
    const std::size_t named_track = field[0] | (static_cast<std::size_t>(field[2] & 0x1F) << 6);
    const std::size_t named_side = (field[2] >> 5) & 1;
    const std::size_t sector = field[1];
    if (named_track != track || named_side != side || sector >= sectors) {
      ++read.other_track;
      continue;
    }
    if (read.found[sector]) continue;
    const std::optional<std::size_t> data = data_field_after(n, i + 3 + kAddressNibbles);
    constexpr std::size_t kField = 1 + kData35Nibbles + kCheck35Nibbles;  // the sector nibble first
    if (!data || *data + kField > n.size()) continue;
    const std::optional<std::uint8_t> again = nibble_value(n[*data]);
    if (again && *again == sector &&
        decode_gcr35(std::span<const std::uint8_t, kData35Nibbles + kCheck35Nibbles>(n.data() + *data + 1,
                                                                                      kField - 1),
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
