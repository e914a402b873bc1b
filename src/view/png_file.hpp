// Writing a Picture as an 8-bit greyscale (or RGB) PNG file (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/host_files.hpp"
#include "view/picture.hpp"
#include "view/png_mark.hpp"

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

// Every PNG this program writes carries the mark of png_mark.hpp, where
// is_own_png looks for it: the mark that lets a later run replace it, and
// nothing else.

// Whether the regular file `name` of the folder is a PNG this program wrote
// (its signature, IHDR, then the mark). A file that cannot be read is not.
bool is_own_png(const HostFolder& folder, const std::string& name);

// Why a picture may not take the name `name` in the folder, as the message
// gives it: empty when nothing has the name, or a regular file that is
// none of `inputs` (the files the call reads) and is a PNG this program
// made (with `replace_any`, any regular file); otherwise "cannot write: is
// one of the inputs", "cannot write: is a symbolic link", "... is a
// folder", "... is a FIFO", "... is a device", or, for a file of the
// user's, that it is kept and how to go on.
std::string unwritable_target(const HostFolder& folder, const std::string& name,
                              const std::vector<FileIdentity>& inputs, bool replace_any = false);

// Writes the picture as the file `name` of the folder: to a temporary file
// made exclusively beside it, renamed onto the name only once complete, and
// only when unwritable_target allows, just before (a name that was free is
// taken only while it still is, unless `replace_any`). A PNG of that name
// from an earlier run is replaced whole; a failure removes the temporary
// file and leaves what had the name as it was. Gives false, with `error`
// set (unwritable_target's words, or "cannot write: ..."), on failure, and
// for a picture too large to write.
bool write_png(const HostFolder& folder, const std::string& name, const Picture& picture,
               const std::vector<FileIdentity>& inputs, std::string& error, bool replace_any = false);

}  // namespace pelnor::view
