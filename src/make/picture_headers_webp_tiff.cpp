// The sizes a WebP's and a TIFF's headers claim, read from the file's own
// bytes (the same on every platform, whichever decoder then reads it): a
// WebP's first chunk (VP8, VP8L or VP8X), a TIFF's first directory.
#include <cstring>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

std::uint32_t little_endian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// A TIFF's integers, in the byte order its first two bytes name.
struct TiffBytes {
  const std::uint8_t* data;
  std::size_t size;
  bool big;
  std::uint64_t get(std::uint64_t at, int bytes) const {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint8_t b = data[at + static_cast<std::uint64_t>(big ? i : bytes - 1 - i)];
      v = (v << 8) | b;
    }
    return v;
  }
};

// A directory entry's value when it is one SHORT, LONG or (BigTIFF) LONG8.
bool entry_value(const TiffBytes& t, std::uint64_t entry, bool big_tiff, std::uint64_t& value) {
  constexpr unsigned kShort = 3, kLong = 4, kLong8 = 16;
  const unsigned type = static_cast<unsigned>(t.get(entry + 2, 2));
  const std::uint64_t count = t.get(entry + 4, big_tiff ? 8 : 4);
  const std::uint64_t at = entry + (big_tiff ? 12 : 8);
  if (count != 1) return false;
  if (type == kShort) value = t.get(at, 2);
  else if (type == kLong) value = t.get(at, 4);
  else if (type == kLong8 && big_tiff) value = t.get(at, 8);
  else return false;
  return true;
}

}  // namespace

HeaderSize webp_header(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFirstChunk = 12, kData = 20, kEnough = 30;
  if (size < kEnough || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) return {};
  const std::uint8_t* chunk = data + kFirstChunk;
  const std::uint8_t* d = data + kData;
  std::uint32_t width = 0, height = 0;
  if (std::memcmp(chunk, "VP8 ", 4) == 0) {
    // A key frame's tag (3 bytes), its start code 9D 01 2A, then 14-bit sides.
    if (d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A) return {};
    width = little_endian(d + 6, 2) & 0x3FFF;
    height = little_endian(d + 8, 2) & 0x3FFF;
  } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
    // Its signature byte 2F, then 14 bits of width - 1 and 14 of height - 1.
    if (d[0] != 0x2F) return {};
    const std::uint32_t bits = little_endian(d + 1, 4);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
    // Flags (4 bytes), then the canvas: 24 bits of width - 1, 24 of height - 1.
    width = little_endian(d + 4, 3) + 1;
    height = little_endian(d + 7, 3) + 1;
  } else {
    return {};
  }
  if (width == 0 || height == 0) return {};
  return {true, width, height};
}

HeaderSize tiff_header(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return {};
  const bool little = data[0] == 'I' && data[1] == 'I', big = data[0] == 'M' && data[1] == 'M';
  if (!little && !big) return {};
  const TiffBytes t{data, size, big};
  const unsigned version = static_cast<unsigned>(t.get(2, 2));
  const bool big_tiff = version == 43;
  if (version != 42 && !big_tiff) return {};
  if (big_tiff && (size < 16 || t.get(4, 2) != 8 || t.get(6, 2) != 0)) return {};
  const std::uint64_t directory = big_tiff ? t.get(8, 8) : t.get(4, 4);
  const std::uint64_t count_bytes = big_tiff ? 8 : 2, entry_bytes = big_tiff ? 20 : 12;
  if (directory < 8 || directory > size || size - directory < count_bytes) return {};
  const std::uint64_t entries = t.get(directory, static_cast<int>(count_bytes));
  if (entries > (size - directory - count_bytes) / entry_bytes) return {};
  constexpr unsigned kImageWidth = 256, kImageLength = 257;
  std::uint64_t width = 0, height = 0;
  for (std::uint64_t k = 0; k < entries; ++k) {
    const std::uint64_t entry = directory + count_bytes + k * entry_bytes;
    const unsigned tag = static_cast<unsigned>(t.get(entry, 2));
    if (tag == kImageWidth && !entry_value(t, entry, big_tiff, width)) return {};
    if (tag == kImageLength && !entry_value(t, entry, big_tiff, height)) return {};
  }
  if (width == 0 || height == 0) return {};
  return {true, width, height};
}

}  // namespace pelnor::make::decoders
