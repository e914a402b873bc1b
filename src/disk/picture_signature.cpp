#include "disk/picture_signature.hpp"

#include <cstring>
#include <initializer_list>

namespace pelnor::disk {

namespace {

bool begins_with(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

bool space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where `end` next occurs at or after `at`, and `at` past it; size when never.
std::size_t past(const std::uint8_t* data, std::size_t size, std::size_t at, const char* end) {
  const std::size_t length = std::strlen(end);
  for (; at + length <= size; ++at) {
    if (std::memcmp(data + at, end, length) == 0) return at + length;
  }
  return size;
}

// An SVG drawing has no fixed first bytes: after an optional UTF-8 byte
// order mark, XML declaration, processing instructions, comments, a
// doctype (its internal subset too) and the space between them, its first
// element is <svg (or <svg:svg, a prefixed one).
bool svg_content(const std::uint8_t* data, std::size_t size) {
  std::size_t at = begins_with(data, size, "\xEF\xBB\xBF", 3) ? 3 : 0;
  while (at < size) {
    if (space(data[at])) {
      ++at;
    } else if (begins_with(data + at, size - at, "<?", 2)) {
      at = past(data, size, at + 2, "?>");
    } else if (begins_with(data + at, size - at, "<!--", 4)) {
      at = past(data, size, at + 4, "-->");
    } else if (begins_with(data + at, size - at, "<!DOCTYPE", 9)) {
      std::size_t end = at + 9;
      while (end < size && data[end] != '>' && data[end] != '[') ++end;
      if (end < size && data[end] == '[') end = past(data, size, end, "]");  // the internal subset
      at = past(data, size, end, ">");
    } else {
      break;
    }
  }
  for (const char* start : {"<svg", "<svg:svg"}) {
    const std::size_t length = std::strlen(start);
    if (begins_with(data + at, size - at, start, length) && size - at > length) {
      const std::uint8_t next = data[at + length];
      if (space(next) || next == '>' || next == '/') return true;
    }
  }
  return false;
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
  if (svg_content(data, size)) return "SVG";
  return nullptr;
}

}  // namespace pelnor::disk
