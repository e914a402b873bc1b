// Writing a Picture as an 8-bit greyscale PNG file (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/host_files.hpp"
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

// Why a picture may not take the name `name` in the folder: empty when
// nothing has the name, or a regular file that is none of `inputs` (the
// files the call reads) does; otherwise "is one of the inputs", "is a
// symbolic link", "is a folder", "is a FIFO", "is a device", ...
std::string unwritable_target(const HostFolder& folder, const std::string& name,
                              const std::vector<FileIdentity>& inputs);

// Writes the picture as the file `name` of the folder: to a temporary file
// made exclusively beside it, renamed onto the name only once complete, and
// only when unwritable_target allows, just before. A regular file of that
// name from an earlier run is replaced whole; a failure removes the
// temporary file and leaves what had the name as it was. Gives false, with
// `error` set ("cannot write: ..."), on failure, and for a picture too large
// to write.
bool write_png(const HostFolder& folder, const std::string& name, const Picture& picture,
               const std::vector<FileIdentity>& inputs, std::string& error);

}  // namespace pelnor::view
