#include "view/png_reader.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstdio>
#include <memory>

namespace pelnor::testing {

GreyImage read_png(const std::string& path) {
  GreyImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  int width = 0, height = 0, channels = 0;
  // Any PNG, whatever its colour type, comes back as one grey byte a pixel.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_file(file, &width, &height, &channels, 1),
                                                   stbi_image_free);
  std::fclose(file);
  if (pixels == nullptr) return image;
  image.width = width;
  image.height = height;
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height);
  image.ok = true;
  return image;
}

RgbImage read_rgb_png(const std::string& path) {
  RgbImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  unsigned char head[26] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_file(file, &width, &height, &channels, 3),
                                                   stbi_image_free);
  std::fclose(file);
  if (pixels == nullptr || got != sizeof head) return image;
  image.width = width;
  image.height = height;
  image.colour_type = head[25];  // IHDR's colour type
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 3);
  image.ok = true;
  return image;
}

}  // namespace pelnor::testing
