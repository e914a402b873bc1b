#include "clipart/gs_clip_art.hpp"

#include <cctype>

namespace pelnor::clipart {

namespace {

constexpr std::size_t kSuffixSize = 7;  // "#F8C313"

std::optional<unsigned> hex_value(const std::string& digits) {
  unsigned value = 0;
  for (const char c : digits) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) != 0
                                                   ? c - '0'
                                                   : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
  }
  return value;
}

std::uint32_t big32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// AppleDouble's layout (big-endian): magic, version, 16 filler bytes, the
// entry count, then 12-byte descriptors (id, offset, length).
constexpr std::uint32_t kMagic = 0x00051607;
constexpr std::size_t kHeader = 26;
constexpr std::size_t kDescriptor = 12;
constexpr std::uint32_t kFinderInfo = 9;
constexpr std::uint32_t kProdosInfo = 11;

}  // namespace

std::optional<GsKind> gs_kind(std::uint8_t type, std::uint16_t aux, std::uint64_t size) {
  if (type != kGsClipArtType) return std::nullopt;
  if (aux == kGsMonochromeAux && size == kGsMonochromeSize) return GsKind::monochrome;
  if (aux == kGsColourAux && size == kGsColourSize) return GsKind::colour;
  return std::nullopt;
}

int gs_colour_at(const std::uint8_t* planes, int x, int y) {
  const std::size_t at = static_cast<std::size_t>(y) * kGraphicRowBytes + static_cast<std::size_t>(x / 8);
  const std::uint8_t mask = bit_masks[static_cast<std::size_t>(x % 8)];
  int colour = 0;
  for (int plane = 0; plane < 3; ++plane) {
    if ((planes[static_cast<std::size_t>(plane) * kGraphicRecordSize + at] & mask) != 0) colour |= 1 << plane;
  }
  return colour;
}

std::vector<std::uint8_t> gs_colour_pixels(const std::uint8_t* planes) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(kGraphicWidth) * kGraphicHeight * 3);
  for (int y = 0; y < kGraphicHeight; ++y) {
    for (int x = 0; x < kGraphicWidth; ++x) {
      const auto& rgb = kGsColours[static_cast<std::size_t>(gs_colour_at(planes, x, y))];
      pixels.insert(pixels.end(), rgb.begin(), rgb.end());
    }
  }
  return pixels;
}

std::optional<TypedName> typed_name(const std::string& host_name) {
  if (host_name.size() <= kSuffixSize || host_name[host_name.size() - kSuffixSize] != '#') return std::nullopt;
  const std::optional<unsigned> type = hex_value(host_name.substr(host_name.size() - 6, 2));
  const std::optional<unsigned> aux = hex_value(host_name.substr(host_name.size() - 4));
  if (!type || !aux) return std::nullopt;
  return TypedName{host_name.substr(0, host_name.size() - kSuffixSize), static_cast<std::uint8_t>(*type),
                   static_cast<std::uint16_t>(*aux)};
}

std::optional<std::pair<std::uint8_t, std::uint16_t>> apple_double_type(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < kHeader || big32(bytes.data()) != kMagic) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(bytes[24] << 8 | bytes[25]);
  std::optional<std::pair<std::uint8_t, std::uint16_t>> finder;
  for (std::size_t k = 0; k < count && kHeader + (k + 1) * kDescriptor <= bytes.size(); ++k) {
    const std::uint8_t* descriptor = &bytes[kHeader + k * kDescriptor];
    const std::uint32_t id = big32(descriptor);
    const std::uint64_t offset = big32(descriptor + 4);
    const std::uint64_t length = big32(descriptor + 8);
    if (offset + length > bytes.size()) continue;
    const std::uint8_t* entry = bytes.data() + offset;
    if (id == kProdosInfo && length >= 8) {
      // access (2 bytes), file type (2), auxiliary type (4)
      return std::pair{entry[3], static_cast<std::uint16_t>(entry[6] << 8 | entry[7])};
    }
    if (id == kFinderInfo && length >= 8 && entry[0] == 'p' && entry[4] == 'p' && entry[5] == 'd' &&
        entry[6] == 'o' && entry[7] == 's') {
      finder = std::pair{entry[1], static_cast<std::uint16_t>(entry[2] << 8 | entry[3])};
    }
  }
  return finder;
}

}  // namespace pelnor::clipart
