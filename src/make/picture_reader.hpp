// Decoding a picture file (PNG, GIF, BMP, JPEG, PNM): PNG through libpng,
// JPEG through libjpeg-turbo, GIF through giflib, BMP and PNM read here
// (picture_decoders.hpp). Each hands its rows over as it decodes them, so
// a graphic is made from a picture of any size in memory bounded by its
// width. The size the header claims is checked against the file's size
// before anything is decoded, so a small hostile file cannot make a
// decoder work long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "make/picture_graphic.hpp"

namespace pelnor::make {

// The largest picture read: at most `side` pixels on a side, and no more
// pixels than `free_pixels` and `pixels_per_byte` for every byte of the
// file (the densest a PNG of one bit a pixel can be, deflate's best ratio
// being about 1032 to 1, is some 8,300 a byte; a tiny file claiming
// 100,000 x 100,000 pixels is refused from its header). decode_picture,
// which holds the whole picture, takes no more than `held_pixels` too.
struct PictureLimits {
  std::uint64_t side = 1000000;
  std::uint64_t free_pixels = std::uint64_t{1} << 24;
  std::uint64_t pixels_per_byte = std::uint64_t{1} << 14;
  std::uint64_t held_pixels = std::uint64_t{1} << 25;
};

// The graphic a picture file makes, decoded a row at a time.
struct PictureGraphic {
  GraphicRecord graphic{};
  int width = 0;  // the picture's size, as its header gives it
  int height = 0;
  Box box;        // where it went in the graphic
  std::string problem;  // non-empty: no graphic, and why
};

struct DecodedPicture {
  std::unique_ptr<std::uint8_t, void (*)(void*)> pixels{nullptr, nullptr};
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string problem;  // non-empty: nothing decoded, and why
  PixelView view() const { return {pixels.get(), width, height, channels}; }
};

// "PNG", "GIF", "BMP", "JPEG", "PNM", "WebP" or "TIFF" when the bytes begin as such a file
// does and its header can be read; nullptr otherwise.
const char* picture_kind(const std::uint8_t* data, std::size_t size);

// The same from the first bytes alone, header unchecked: a damaged picture.
const char* picture_magic(const std::uint8_t* data, std::size_t size);

// The picture (an animated GIF: its first frame) made into a graphic.
PictureGraphic decode_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings,
                              const PictureLimits& limits = {});

// The whole picture decoded into memory, in its own channels (1 to 4); a
// huge JPEG comes at the reduced size its decoder scales it to.
DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits = {});

}  // namespace pelnor::make
