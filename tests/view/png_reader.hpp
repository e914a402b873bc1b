// Reads a PNG file back with stb_image, as 8-bit grey pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelnor::testing {

struct GreyImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

GreyImage read_png(const std::string& path);

}  // namespace pelnor::testing
