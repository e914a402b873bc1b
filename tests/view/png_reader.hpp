// Reads a PNG file back with stb_image, as 8-bit grey or RGB pixels.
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

// The same as RGB, three bytes a pixel (a grey PNG's grey in all three),
// and the colour type its header gives (0 grey, 2 RGB).
struct RgbImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  int colour_type = -1;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

RgbImage read_rgb_png(const std::string& path);

}  // namespace pelnor::testing
