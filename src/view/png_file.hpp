// Writing a Picture as an 8-bit greyscale PNG file (stb_image_write).
#pragma once

#include <string>

#include "view/picture.hpp"

namespace pelnor::view {

// Writes the picture to `path` through a temporary file beside it, renamed
// into place only once complete: a failed write leaves no file behind. An
// existing file of that name is replaced. Gives false, with `error` set, on
// failure.
bool write_png(const std::string& path, const Picture& picture, std::string& error);

}  // namespace pelnor::view
