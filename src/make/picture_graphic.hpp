// Making one 88 x 52 graphic from a picture's pixels: the fit (where the
// picture lands in the graphic), the area-weighted resampling in linear
// light, the strokes kept where a shrunk drawing would lose them, and the
// cut to ink and paper. Everything is summed in whole numbers, so the same
// pixels give the same graphic in any order and on any machine. The
// arithmetic, with worked examples, is in FORMAT.md beside this file.
#pragma once

#include <cstdint>
#include <vector>

#include "library/records.hpp"

namespace pelnor::make {

enum class Fit : std::uint8_t { print, screen, stretch };
// automatic: pattern for a drawing, floyd for a photo (told by how many
// of its pixels share a few grey levels).
enum class Dither : std::uint8_t { atkinson, floyd, none, pattern, automatic };

// --dither none's threshold when none is given: picked from the picture.
inline constexpr int kPickedThreshold = -1;

struct PictureSettings {
  Fit fit = Fit::print;
  Dither dither = Dither::automatic;
  int threshold = kPickedThreshold;  // --dither none: a grey level (0..255) below this is ink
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
  // The same, the picture filling `box` whatever its shape: pixels already
  // drawn for the box (a vector drawing rendered at the box's size).
  GraphicBuilder(int width, int height, const PictureSettings& settings, const Box& box);

  // `count` pixels of row y, at columns x0, x0 + step, x0 + 2 * step ...,
  // `channels` bytes each as in PixelView, one after another in `pixels`.
  void add_pixels(int y, int x0, int step, int count, const std::uint8_t* pixels, int channels);
  // A whole row.
  void add_row(int y, const std::uint8_t* pixels, int channels) { add_pixels(y, 0, 1, width_, pixels, channels); }

  Box box() const { return box_; }
  // Whether the pixels given so far look drawn (most of them on a few grey
  // levels, as flat fills and lines are) rather than photographed.
  bool drawing() const;
  GraphicRecord finish() const;

 private:
  int width_;
  int height_;
  PictureSettings settings_;
  Box box_;
  std::vector<std::uint32_t> column_first_;
  std::vector<std::uint32_t> column_start_;  // one more than there are columns
  std::vector<std::uint32_t> column_weight_;  // in 1/box_.width of a source pixel
  // Per cell: the coverage-weighted sum of linear grey (0..65535), and the
  // darkest and lightest pixel touching it; per run, the same for a row.
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint16_t> darkest_;
  std::vector<std::uint16_t> lightest_;
  std::vector<std::uint64_t> row_;
  std::vector<std::uint16_t> row_darkest_;
  std::vector<std::uint16_t> row_lightest_;
  std::vector<std::uint64_t> levels_;  // how many pixels of each grey level (0..255) the picture has
};

// The graphic a whole decoded picture makes.
GraphicRecord make_graphic(const PixelView& picture, const PictureSettings& settings);

// The sRGB decoding of a level 0..255 to linear light 0..1.
double linear_level(int level);

// The threshold --dither none picks from a picture's count of pixels at
// each grey level: the level that parts them into the two groups most
// unlike (Otsu's cut); 128 when the picture has one level only.
int picked_threshold(const std::vector<std::uint64_t>& levels);

}  // namespace pelnor::make
