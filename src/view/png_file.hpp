// Writing a Picture as an 8-bit greyscale PNG file (stb_image_write).
#pragma once

#include <cstdint>
#include <string>

#include "view/picture.hpp"

namespace pelnor::view {

// The most pixels a picture may have. The encoder counts a picture's bytes
// (one filter byte a row, then the pixels) in an int; a quarter of that
// range keeps its buffers, which grow by doubling, clear of it too.
constexpr std::uint64_t kLargestPictureBytes = std::uint64_t{1} << 29;  // 512 MiB

// Whether a picture of width x height pixels can be written.
constexpr bool png_can_hold(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width < kLargestPictureBytes && height < kLargestPictureBytes &&
         (width + 1) * height <= kLargestPictureBytes;
}

// Writes the picture to `path` through a temporary file beside it, renamed
// into place only once complete: a failed write leaves no file behind. An
// existing file of that name is replaced. Gives false, with `error` set, on
// failure, and for a picture too large to write.
bool write_png(const std::string& path, const Picture& picture, std::string& error);

}  // namespace pelnor::view
