// BMP, read here: the format is a header and rows of plain pixels (or their
// run-length code), simpler to check whole than to hand to a library. Each
// row is turned into RGB (or RGBA) and handed over, bottom row first as the
// file stores it, or top first for a top-down BMP (a negative height).
#include <array>
#include <cstring>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;
constexpr std::size_t kFileHeader = 14;

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Header {
  bool read = false;
  std::string problem;  // read, but not a BMP this reader takes
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool top_down = false;
  unsigned bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::size_t pixels_at = 0;
};

void default_masks(Header& h) {
  if (h.bits == 32) {
    h.masks[0] = 0xFF0000u, h.masks[1] = 0xFF00u, h.masks[2] = 0xFFu, h.masks[3] = 0xFF000000u;
  } else if (h.bits == 16) {
    h.masks[0] = 0x7C00u, h.masks[1] = 0x3E0u, h.masks[2] = 0x1Fu, h.masks[3] = 0;
  }
}

Header read_header(const std::uint8_t* data, std::size_t size) {
  Header h;
  if (size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return h;
  const std::uint32_t info = le32(data + 14);
  const bool core = info == 12;
  if (!core && info != 40 && info != 52 && info != 56 && info != 108 && info != 124) return h;
  if (size < kFileHeader + info) return h;
  const std::uint8_t* p = data + kFileHeader;
  std::int64_t height = 0;
  if (core) {
    h.width = le16(p + 4), height = le16(p + 6), h.bits = le16(p + 10);
  } else {
    h.width = le32(p + 4), height = static_cast<std::int32_t>(le32(p + 8)), h.bits = le16(p + 14);
    h.compression = le32(p + 16);
    if (static_cast<std::int32_t>(le32(p + 4)) <= 0) return h;
  }
  h.top_down = height < 0;
  h.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (h.width == 0 || h.height == 0) return h;
  h.read = true;
  h.pixels_at = le32(data + 10);
  const std::size_t palette_at = kFileHeader + info + (info == 40 && h.compression == kBitfields ? 12 : 0) +
                                 (info == 40 && h.compression == kAlphaBitfields ? 16 : 0);
  const bool palette_bits = h.bits == 1 || h.bits == 4 || h.bits == 8;
  const bool rgb_bits = h.bits == 16 || h.bits == 24 || h.bits == 32;
  const bool fields = h.compression == kBitfields || h.compression == kAlphaBitfields;
  if (!(palette_bits || rgb_bits) || (h.compression == kRle8 && h.bits != 8) ||
      (h.compression == kRle4 && h.bits != 4) || (fields && h.bits != 16 && h.bits != 32) ||
      (h.compression > kBitfields && h.compression != kAlphaBitfields)) {
    h.problem = "a BMP of " + std::to_string(h.bits) + " bits a pixel, compression " + std::to_string(h.compression) +
                ", which is not read";
    return h;
  }
  default_masks(h);
  if (fields) {
    const std::uint8_t* m = info == 40 ? data + kFileHeader + 40 : p + 40;
    if (m + (h.compression == kAlphaBitfields || info >= 56 ? 16 : 12) > data + size) {
      h.problem = "damaged BMP: the file ends inside its colour masks";
      return h;
    }
    for (int i = 0; i < 3; ++i) h.masks[i] = le32(m + 4 * i);
    h.masks[3] = h.compression == kAlphaBitfields || info >= 56 ? le32(m + 12) : 0;
  }
  if (palette_bits) {
    const std::uint32_t used = core ? 0 : le32(p + 32);
    const std::size_t most = std::size_t{1} << h.bits;
    const std::size_t count = used == 0 ? most : used;
    const std::size_t entry = core ? 3 : 4;
    if (count > most || palette_at + count * entry > size) {
      h.problem = "damaged BMP: its palette of " + std::to_string(count) + " colours does not fit";
      return h;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* c = data + palette_at + i * entry;
      h.palette.push_back({c[2], c[1], c[0]});
    }
  }
  return h;
}

// A channel's bits, widened to 8 by repeating them (5 bits abcde: abcdeabc),
// or cut to their high 8.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  std::uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  std::uint32_t wide = 0;
  for (int have = 0; have < 8; have += bits) wide = (wide << bits) | value;
  return static_cast<std::uint8_t>(wide >> ((8 + bits - 1) / bits * bits - 8));
}

struct Rows {
  const Header& h;
  PixelSink& sink;
  int channels;
  std::vector<std::uint8_t> out;
  int y_of(std::uint64_t stored) const {
    return static_cast<int>(h.top_down ? stored : h.height - 1 - stored);
  }
};

// A row of palette indexes as RGB; empty when every index is in the palette.
std::string put_indexed(Rows& rows, std::uint64_t stored, const std::uint8_t* indexes) {
  for (std::uint64_t x = 0; x < rows.h.width; ++x) {
    const std::size_t index = indexes[x];
    if (index >= rows.h.palette.size()) {
      return "damaged BMP: a pixel of colour " + std::to_string(index) + " in a palette of " +
             std::to_string(rows.h.palette.size());
    }
    std::memcpy(&rows.out[x * 3], rows.h.palette[index].data(), 3);
  }
  rows.sink.add(rows.y_of(stored), 0, 1, static_cast<int>(rows.h.width), rows.out.data());
  return {};
}

std::string decode_plain(const std::uint8_t* data, std::size_t size, Rows& rows) {
  const Header& h = rows.h;
  const std::uint64_t stride = (h.width * h.bits + 31) / 32 * 4;
  const std::uint64_t last_row = (h.width * h.bits + 7) / 8;  // the last row's padding may be left out
  const std::uint64_t needed = stride * (h.height - 1) + last_row;
  const std::uint64_t have = h.pixels_at <= size ? size - h.pixels_at : 0;
  if (have < needed) {
    return "truncated BMP: its pixels need " + std::to_string(needed) + " bytes, and the file has " + std::to_string(have);
  }
  // A 32-bit picture whose alpha is 0 everywhere was written with no alpha.
  bool any_alpha = false;
  if (h.masks[3] != 0 && h.bits == 32) {
    for (std::uint64_t r = 0; r < h.height && !any_alpha; ++r) {
      const std::uint8_t* row = data + h.pixels_at + r * stride;
      for (std::uint64_t x = 0; x < h.width && !any_alpha; ++x) any_alpha = (le32(row + x * 4) & h.masks[3]) != 0;
    }
  }
  std::vector<std::uint8_t> indexes(h.bits <= 8 ? h.width : 0);
  for (std::uint64_t r = 0; r < h.height; ++r) {
    const std::uint8_t* row = data + h.pixels_at + r * stride;
    if (h.bits <= 8) {
      const unsigned per_byte = 8 / h.bits, mask = (1u << h.bits) - 1;
      for (std::uint64_t x = 0; x < h.width; ++x) {
        const unsigned shift = 8 - h.bits * (1 + static_cast<unsigned>(x % per_byte));
        indexes[x] = static_cast<std::uint8_t>((row[x / per_byte] >> shift) & mask);
      }
      if (std::string problem = put_indexed(rows, r, indexes.data()); !problem.empty()) return problem;
      continue;
    }
    for (std::uint64_t x = 0; x < h.width; ++x) {
      std::uint8_t* out = &rows.out[x * static_cast<std::uint64_t>(rows.channels)];
      if (h.bits == 24) {
        out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3];
        continue;
      }
      const std::uint32_t pixel = h.bits == 32 ? le32(row + x * 4) : le16(row + x * 2);
      for (int c = 0; c < 3; ++c) out[c] = channel(pixel, h.masks[c]);
      if (rows.channels == 4) out[3] = any_alpha ? channel(pixel, h.masks[3]) : 255;
    }
    rows.sink.add(rows.y_of(r), 0, 1, static_cast<int>(h.width), rows.out.data());
  }
  return {};
}

// The run-length code of 8- and 4-bit BMPs: (count, colour) runs, and after
// a 0 an escape: 0 ends the row, 1 the picture, 2 moves right and up by the
// next two bytes, more is that many plain indexes (padded to two bytes).
// Pixels the code skips take colour 0.
std::string decode_runs(const std::uint8_t* data, std::size_t size, Rows& rows) {
  const Header& h = rows.h;
  const bool four = h.bits == 4;
  std::vector<std::uint8_t> indexes(h.width, 0);
  std::uint64_t r = 0, x = 0;
  std::size_t at = h.pixels_at;
  const auto end_row = [&]() -> std::string {
    std::string problem = put_indexed(rows, r++, indexes.data());
    std::fill(indexes.begin(), indexes.end(), std::uint8_t{0});
    x = 0;
    return problem;
  };
  const std::string past = "damaged BMP: a run of its code goes past the end of a row";
  while (r < h.height) {
    if (at + 2 > size) return "truncated BMP: the file ends inside its run-length code";
    const unsigned count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (x + count > h.width) return past;
      for (unsigned i = 0; i < count; ++i) indexes[x++] = static_cast<std::uint8_t>(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      if (std::string problem = end_row(); !problem.empty()) return problem;
    } else if (value == 1) {
      while (r < h.height) {
        if (std::string problem = end_row(); !problem.empty()) return problem;
      }
    } else if (value == 2) {
      if (at + 2 > size) return "truncated BMP: the file ends inside its run-length code";
      const unsigned dx = data[at], dy = data[at + 1];
      at += 2;
      for (unsigned i = 0; i < dy && r < h.height; ++i) {
        const std::uint64_t keep = x;
        if (std::string problem = end_row(); !problem.empty()) return problem;
        x = keep;
      }
      if (x + dx > h.width) return past;
      x += dx;
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > size) return "truncated BMP: the file ends inside its run-length code";
      if (x + value > h.width) return past;
      for (unsigned i = 0; i < value; ++i) {
        indexes[x++] = four ? static_cast<std::uint8_t>(i % 2 ? data[at + i / 2] & 15 : data[at + i / 2] >> 4) : data[at + i];
      }
      at += bytes + (bytes % 2);
    }
  }
  return {};
}

}  // namespace

HeaderSize bmp_header(const std::uint8_t* data, std::size_t size) {
  const Header h = read_header(data, size);
  if (!h.read) return {};
  return {true, h.width, h.height};
}

std::string decode_bmp(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  const Header h = read_header(data, size);
  if (!h.read) return "damaged BMP: its header cannot be read";
  if (!h.problem.empty()) return h.problem;
  const bool alpha = h.palette.empty() && h.bits != 24 && h.masks[3] != 0;
  Rows rows{h, sink, alpha ? 4 : 3, {}};
  if (std::string refused = sink.begin(static_cast<int>(h.width), static_cast<int>(h.height), rows.channels); !refused.empty()) {
    return refused;
  }
  rows.out.resize(h.width * static_cast<std::uint64_t>(rows.channels));
  return h.compression == kRle8 || h.compression == kRle4 ? decode_runs(data, size, rows) : decode_plain(data, size, rows);
}

}  // namespace pelnor::make::decoders
