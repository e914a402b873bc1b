#include "disk/picture_signature.hpp"

#include <cstring>

namespace pelnor::disk {

namespace {

bool begins_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

std::size_t jpeg_markers_at(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size && data[at] == 0xFF) ++at;
  return at >= 1 && at < size && data[at] == 0xD8 ? at + 1 : 0;
}

const char* picture_signature(const std::uint8_t* data, std::size_t size) {
  if (begins_with(data, size, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
  if (begins_with(data, size, "GIF8", 4)) return "GIF";
  if (begins_with(data, size, "BM", 2)) return "BMP";
  if (jpeg_markers_at(data, size) != 0) return "JPEG";
  if (size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) return "PNM";  // binary PGM, PPM
  if (size >= 12 && begins_with(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0) return "WebP";
  // Either byte order, then 42 (TIFF) or 43 (BigTIFF).
  if (begins_with(data, size, "II*\0", 4) || begins_with(data, size, "MM\0*", 4) || begins_with(data, size, "II+\0", 4) ||
      begins_with(data, size, "MM\0+", 4)) {
    return "TIFF";
  }
  return nullptr;
}

}  // namespace pelnor::disk
