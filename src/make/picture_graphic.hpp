// Making one 88 x 52 graphic from a picture's pixels: the fit (where the
// picture lands in the graphic), the area-weighted resampling in linear
// light, and the cut to ink and paper. The arithmetic, with worked
// examples, is in FORMAT.md beside this file.
#pragma once

#include <cstdint>
#include <vector>

#include "library/records.hpp"

namespace pelnor::make {

enum class Fit : std::uint8_t { print, screen, stretch };
enum class Dither : std::uint8_t { atkinson, floyd, none };

struct PictureSettings {
  Fit fit = Fit::print;
  Dither dither = Dither::atkinson;
  int threshold = 128;  // --dither none: a grey level (0..255) below this is ink
  bool invert = false;  // ink and paper swapped in the whole graphic, margins too
};

// The decoded pixels: `channels` bytes a pixel (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA), sRGB-encoded, rows top first, no padding.
struct PixelView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
};

// Where the picture goes in the graphic, in graphic pixels.
struct Box {
  int x = 0;
  int y = 0;
  int width = kGraphicWidth;
  int height = kGraphicHeight;
  bool operator==(const Box&) const = default;
};

// The box a width x height picture of square pixels fills under `fit`,
// centred; a picture of exactly 88 x 52 fills the graphic whatever the fit.
Box fit_box(int width, int height, Fit fit);

// A graphic made from pixels handed over a run at a time, so that a decoder
// never needs to hold the whole picture: each run adds its share to the
// cells it covers. Runs may come in any order and a pixel once only (an
// interlaced picture's passes hand over every other pixel of a row); the
// graphic is made when every pixel has been given.
class GraphicBuilder {
 public:
  // A width x height picture (both at least 1) under `settings`.
  GraphicBuilder(int width, int height, const PictureSettings& settings);

  // `count` pixels of row y, at columns x0, x0 + step, x0 + 2 * step ...,
  // `channels` bytes each as in PixelView, one after another in `pixels`.
  void add_pixels(int y, int x0, int step, int count, const std::uint8_t* pixels, int channels);
  // A whole row.
  void add_row(int y, const std::uint8_t* pixels, int channels) { add_pixels(y, 0, 1, width_, pixels, channels); }

  Box box() const { return box_; }
  GraphicRecord finish() const;

 private:
  int width_;
  int height_;
  PictureSettings settings_;
  Box box_;
  std::vector<std::uint32_t> column_first_;
  std::vector<std::uint32_t> column_start_;  // one more than there are columns
  std::vector<double> column_weight_;
  std::vector<double> cells_;
  std::vector<double> row_;
};

// The graphic a whole decoded picture makes.
GraphicRecord make_graphic(const PixelView& picture, const PictureSettings& settings);

// The sRGB decoding of a level 0..255 to linear light 0..1.
double linear_level(int level);

}  // namespace pelnor::make
