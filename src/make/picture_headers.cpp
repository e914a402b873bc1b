// The sizes a PNG's and a GIF's headers claim, read from their fixed bytes
// (the same on every platform, whichever decoder then reads the picture).
#include <cstring>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

std::uint32_t big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

HeaderSize png_header(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kIhdrEnd = 8 + 8 + 13;  // signature, length and type, the IHDR fields
  if (size < kIhdrEnd || std::memcmp(data + 12, "IHDR", 4) != 0 || big_endian(data + 8) != 13) return {};
  const std::uint32_t width = big_endian(data + 16), height = big_endian(data + 20);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return {};
  return {true, width, height};
}

HeaderSize gif_header(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kScreenEnd = 10;  // "GIF87a" or "GIF89a", then width and height
  if (size < kScreenEnd || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return {};
  const unsigned width = data[6] | (data[7] << 8), height = data[8] | (data[9] << 8);
  if (width == 0 || height == 0) return {};
  return {true, width, height};
}

}  // namespace pelnor::make::decoders
