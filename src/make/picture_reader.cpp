#include "make/picture_reader.hpp"

#include <array>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

// Only the formats a user's pictures come in: the loose header checks of
// the others (TGA above all) would take plain graphics for pictures.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384  // the decoder's own check, behind the one below
#include <stb_image.h>

#include "disk/picture_signature.hpp"

namespace pelnor::make {

namespace {

const char* kind_by_magic(const std::uint8_t* data, std::size_t size) { return disk::picture_signature(data, size); }

std::size_t jpeg_start(const std::uint8_t* data, std::size_t size) { return disk::jpeg_markers_at(data, size); }

// PNG chunks: a 4-byte length, a 4-byte type, the data, and the CRC-32 of
// type and data (ISO 3309 / ITU-T V.42, as the PNG standard defines it).
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

std::uint32_t crc_of(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The decoder takes a PNG cut short or damaged for a whole one, or fails
// without saying why; so every chunk is walked first, up to IEND, and its
// CRC checked. Empty when the file is whole.
std::string png_problem(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSignature = 8, kFraming = 12;  // length, type, CRC
  std::size_t at = kSignature;
  while (at < size) {
    if (size - at < kFraming) break;
    const std::uint64_t length = big_endian(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (length > size - at - kFraming) {
      return "truncated PNG: its " + type + " chunk at byte " + std::to_string(at) + " needs " +
             std::to_string(length + kFraming) + " bytes, and the file has " + std::to_string(size - at) + " more";
    }
    const std::size_t end = at + 8 + static_cast<std::size_t>(length);
    if (crc_of(data + at + 4, end - at - 4) != big_endian(data + end)) {
      return "damaged PNG: its " + type + " chunk at byte " + std::to_string(at) + " fails its CRC check";
    }
    if (type == "IEND") return {};
    at = end + 4;
  }
  return "truncated PNG: the file ends before its IEND chunk";
}

// A binary PNM header: "P5" (grey) or "P6" (RGB), then width, height and
// largest value, each after blanks and # comments, then one blank and the
// pixels, two bytes a sample when the largest value is above 255. Walked
// here as the decoder walks it, because the decoder overflows an int on a
// number of ten digits or more, and reads past the end of the pixels as
// zeros.
struct PnmHeader {
  bool read = false;         // all three numbers found
  bool number_too_long = false;
  std::uint64_t fields[3] = {0, 0, 0};
  std::size_t pixels_at = 0;
};
constexpr std::size_t kLongestPnmNumber = 9;  // 999999999 still fits an int, times ten no longer

PnmHeader read_pnm_header(const std::uint8_t* data, std::size_t size) {
  PnmHeader header;
  std::size_t at = 2;
  for (std::uint64_t& field : header.fields) {
    for (;;) {
      while (at < size && std::isspace(data[at])) ++at;
      if (at >= size || data[at] != '#') break;
      while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    }
    const std::size_t first = at;
    while (at < size && std::isdigit(data[at])) {
      if (at - first == kLongestPnmNumber) {
        header.number_too_long = true;
        return header;
      }
      field = field * 10 + (data[at++] - '0');
    }
    if (at == first) return header;
  }
  header.read = true;
  header.pixels_at = at + 1;  // after the one blank
  return header;
}

std::string pnm_header_problem(const std::uint8_t* data, std::size_t size) {
  return read_pnm_header(data, size).number_too_long
             ? "damaged PNM: a number of its header has more than " + std::to_string(kLongestPnmNumber) + " digits"
             : std::string();
}

// Empty when the pixels are all there (or the header is not read here: the
// decoder then says what it finds).
std::string pnm_problem(const std::uint8_t* data, std::size_t size) {
  const PnmHeader header = read_pnm_header(data, size);
  if (!header.read) return {};
  const std::uint64_t samples = header.fields[0] * header.fields[1] * (data[1] == '6' ? 3 : 1);
  const std::uint64_t needed = samples * (header.fields[2] > 255 ? 2 : 1);
  const std::uint64_t have = header.pixels_at <= size ? size - header.pixels_at : 0;
  if (have >= needed) return {};
  return "truncated PNM: its pixels need " + std::to_string(needed) + " bytes, and the file has " + std::to_string(have);
}

// The decoder builds a JPEG Huffman table from its 16 code counts without
// checking that they add up to at most 256, the symbols a table holds, and
// writes past the table when they do not. So every DHT segment the decoder
// could reach is looked at first: the markers are walked from SOI, each
// segment skipped by its length, and between segments (the entropy-coded
// data after SOS, or anything else) every byte up to the next marker
// passed over, so no segment the decoder might take is missed.
std::string jpeg_problem(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kDht = 0xC4, kEoi = 0xD9, kFirstRst = 0xD0, kLastRst = 0xD7;
  constexpr std::size_t kCounts = 16, kMostSymbols = 256;
  std::size_t at = jpeg_start(data, size);
  while (at + 1 < size) {
    const std::uint8_t marker = data[at + 1];
    const bool is_marker = data[at] == 0xFF && marker != 0x00 && marker != 0xFF;
    if (!is_marker) {
      ++at;
      continue;
    }
    at += 2;
    if (marker == kEoi) return {};
    if ((marker >= kFirstRst && marker <= kLastRst) || marker == 0x01 || marker == 0xD8) continue;  // no length
    if (at + 2 > size) return {};
    const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
    const std::size_t end = std::min(size, at + length);
    if (marker == kDht) {
      // Tables one after another while the segment's length lasts, as the
      // decoder reads them: a class and number byte, 16 counts, the symbols,
      // a table's counts taken whole even past the segment's end.
      std::int64_t left = static_cast<std::int64_t>(length) - 2;
      for (std::size_t table = at + 2; left > 0;) {
        std::size_t symbols = 0;
        for (std::size_t k = table + 1; k < table + 1 + kCounts && k < size; ++k) symbols += data[k];
        if (symbols > kMostSymbols) {
          return "damaged JPEG: a Huffman table at byte " + std::to_string(table) + " of " + std::to_string(symbols) +
                 " codes, more than " + std::to_string(kMostSymbols);
        }
        table += 1 + kCounts + symbols;
        left -= static_cast<std::int64_t>(1 + kCounts + symbols);
      }
    }
    at = std::max(end, at + 2);
  }
  return {};
}

bool is_kind(const char* kind, const char* name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

std::string decoder_reason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && *reason != '\0' ? reason : "the decoder gives no reason";
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// What must be refused before the decoder sees the bytes at all, even its
// header reader: empty when nothing is.
std::string before_decoding(const char* kind, const std::uint8_t* data, std::size_t size) {
  if (is_kind(kind, "PNM")) return pnm_header_problem(data, size);
  if (is_kind(kind, "JPEG")) return jpeg_problem(data, size);
  return {};
}

}  // namespace

const char* picture_magic(const std::uint8_t* data, std::size_t size) { return kind_by_magic(data, size); }

const char* picture_kind(const std::uint8_t* data, std::size_t size) {
  const char* kind = kind_by_magic(data, size);
  if (kind == nullptr || size > INT_MAX) return nullptr;
  if (!before_decoding(kind, data, size).empty()) return nullptr;
  int width = 0, height = 0, channels = 0;
  return stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) ? kind : nullptr;
}

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  DecodedPicture picture;
  if (size > INT_MAX) {
    picture.problem = "too large to decode";
    return picture;
  }
  const int length = static_cast<int>(size);
  // Only the formats checked here reach the decoder, even its header reader.
  const char* kind = kind_by_magic(data, size);
  picture.problem = kind == nullptr ? "not a picture: no PNG, GIF, BMP, JPEG or PNM begins so"
                                    : before_decoding(kind, data, size);
  if (!picture.problem.empty()) return picture;
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    picture.problem = std::string("damaged picture, its header cannot be read: ") + decoder_reason();
    return picture;
  }
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (width <= 0 || height <= 0 || width > limits.side || height > limits.side || pixels > limits.pixels) {
    picture.problem = "is " + size_text(width, height) + " pixels, more than the largest picture read (" +
                      std::to_string(limits.side) + " on a side, " + std::to_string(limits.pixels) + " pixels)";
    return picture;
  }
  if (is_kind(kind, "PNG")) picture.problem = png_problem(data, size);
  if (is_kind(kind, "PNM")) picture.problem = pnm_problem(data, size);
  if (!picture.problem.empty()) return picture;
  picture.pixels = {stbi_load_from_memory(data, length, &width, &height, &channels, 0), stbi_image_free};
  if (picture.pixels == nullptr) {
    picture.problem = std::string("damaged picture, cannot be decoded: ") + decoder_reason();
    return picture;
  }
  picture.width = width;
  picture.height = height;
  picture.channels = channels;
  return picture;
}

}  // namespace pelnor::make
