#include "make/picture_graphic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace pelnor::make {

namespace {

// How wide and how tall one graphic pixel is where the graphic is seen.
// Printed: two printer dots wide, three tall, the dots square. On the
// screen: 280 x 192 pixels fill a 4:3 picture, so a pixel is 4/280 wide
// for 3/192 tall, 4 * 192 : 3 * 280 = 768 : 840 = 32 : 35.
struct PixelShape {
  std::uint64_t width;
  std::uint64_t height;
};
constexpr PixelShape kPrintedPixel{2, 3};
constexpr PixelShape kScreenPixel{4 * 192 / 24, 3 * 280 / 24};  // 32 : 35
static_assert(kScreenPixel.width == 32 && kScreenPixel.height == 35);

// numerator / denominator, rounded half up, at least 1.
int rounded_at_least_one(std::uint64_t numerator, std::uint64_t denominator) {
  const std::uint64_t value = (2 * numerator + denominator) / (2 * denominator);
  return value == 0 ? 1 : static_cast<int>(value);
}

// The largest box of the graphic whose shape on paper (or screen) is the
// picture's: w * pixel.width : h * pixel.height = width : height.
Box proportional_box(std::uint64_t width, std::uint64_t height, PixelShape pixel) {
  constexpr std::uint64_t kWide = kGraphicWidth, kTall = kGraphicHeight;
  Box box;
  if (kTall * pixel.height * width <= kWide * pixel.width * height) {  // full height fits the width
    box.height = kGraphicHeight;
    box.width = rounded_at_least_one(kTall * pixel.height * width, pixel.width * height);
  } else {
    box.width = kGraphicWidth;
    box.height = rounded_at_least_one(kWide * pixel.width * height, pixel.height * width);
  }
  box.x = (kGraphicWidth - box.width) / 2;
  box.y = (kGraphicHeight - box.height) / 2;
  return box;
}

constexpr double kTableScale = 4294967296.0;  // 2^32
constexpr std::uint32_t kPaper = 65535;     // linear light in whole numbers: 0 is black, 65535 white

const std::array<double, 256>& linear_levels() {
  // Filled once at first use: std::pow is not constexpr.
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> table{};
    for (int level = 0; level < 256; ++level) {
      const double encoded = level / 255.0;
      const double linear = encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
      // Kept to 32 bits after the point, so that every system's std::pow
      // (exact to its last bit or not) gives the same table.
      table[static_cast<std::size_t>(level)] = std::round(linear * kTableScale) / kTableScale;
    }
    return table;
  }();
  return levels;
}

// The same in sixteen bits, which is what every sum is made of.
const std::array<std::uint16_t, 256>& linear16() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (std::size_t level = 0; level < 256; ++level) {
      t[level] = static_cast<std::uint16_t>(std::lround(linear_levels()[level] * kPaper));
    }
    return t;
  }();
  return table;
}

// The grey level (0..255) nearest to a linear grey, for every linear grey:
// contrast is judged in levels, as the eye sees it, not in light.
const std::vector<std::uint8_t>& level_of_grey() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(kPaper + 1);
    const auto& lin = linear16();
    std::size_t level = 0;
    for (std::uint32_t grey = 0; grey <= kPaper; ++grey) {
      while (level < 255 && 2 * grey >= std::uint32_t{lin[level]} + lin[level + 1]) ++level;
      t[grey] = static_cast<std::uint8_t>(level);
    }
    return t;
  }();
  return table;
}

// The linear grey of one pixel over white paper: Rec. 709 luminance of the
// linear channels, then the alpha blend (transparent is paper), rounded.
std::uint32_t pixel_grey(const std::uint8_t* p, int channels, const std::array<std::uint16_t, 256>& lin) {
  std::uint32_t grey;
  std::uint32_t alpha = 255;
  if (channels <= 2) {
    grey = lin[p[0]];
    if (channels == 2) alpha = p[1];
  } else {
    grey = (2126 * std::uint32_t{lin[p[0]]} + 7152 * std::uint32_t{lin[p[1]]} + 722 * std::uint32_t{lin[p[2]]} + 5000) / 10000;
    if (channels == 4) alpha = p[3];
  }
  return (grey * alpha + kPaper * (255 - alpha) + 127) / 255;
}

// How much of target cell `t` (of n over the axis) source pixel `s` (of
// size over it) covers, in units of 1/n of a source pixel: the cell is
// [t * size, (t + 1) * size) and the pixel [s * n, (s + 1) * n), so a
// whole cell is `size` units.
std::uint64_t coverage(std::uint64_t t, std::uint64_t s, std::uint64_t size, std::uint64_t n) {
  const std::uint64_t lo = std::max(t * size, s * n);
  const std::uint64_t hi = std::min((t + 1) * size, (s + 1) * n);
  return hi > lo ? hi - lo : 0;
}

// The target cells source pixel s touches: [first, last].
struct Cells {
  std::uint64_t first;
  std::uint64_t last;
};
Cells cells_of(std::uint64_t s, std::uint64_t size, std::uint64_t n) {
  return {s * n / size, ((s + 1) * n - 1) / size};
}

// Where an error goes, as a share of it: (dx, dy, numerator) over the divisor.
struct Spread {
  int dx;
  int dy;
  int share;
};
constexpr int kAtkinsonDivisor = 8;  // six neighbours an eighth each: a quarter of the error is dropped
constexpr std::array<Spread, 6> kAtkinson{{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
constexpr int kFloydDivisor = 16;
constexpr std::array<Spread, 4> kFloyd{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};

constexpr std::int32_t kMidGrey = 32768;  // half of paper, in linear light: error diffusion keeps the mean ink over an area

// The cells of the box after resampling: each one's mean linear grey, and
// which are strokes to be drawn whatever their tone.
struct Cellmap {
  int width;
  int height;
  std::vector<std::int32_t> grey;
  std::vector<bool> stroke;
  // Per cell, where the pattern draws an edge crisp: the grey below which
  // the cell is ink (the midpoint of its darkest and lightest pixel), or -1
  // for a cell of one tone, which is patterned.
  std::vector<std::int32_t> edge_cut;
  std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x); }
};

// Error diffusion in whole numbers; a stroke is ink and passes no error on,
// so the tone around a line is the tone of the picture there.
template <std::size_t N>
std::vector<bool> diffuse(const Cellmap& map, const std::array<Spread, N>& spread, int divisor) {
  std::vector<std::int32_t> cells = map.grey;
  std::vector<bool> ink(cells.size());
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const std::size_t here = map.at(x, y);
      if (map.stroke[here]) {
        ink[here] = true;
        continue;
      }
      const bool dark = cells[here] < kMidGrey;
      ink[here] = dark;
      const std::int32_t error = cells[here] - (dark ? 0 : std::int32_t{kPaper});
      for (const Spread& s : spread) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (nx < 0 || nx >= map.width || ny >= map.height) continue;
        cells[map.at(nx, ny)] += error * s.share / divisor;
      }
    }
  }
  return ink;
}

// An 8 x 8 ordered pattern: a flat grey becomes an even, regular texture
// with no worms, the same in every graphic (it is laid from the graphic's
// corner, so neighbouring graphics' patterns meet).
constexpr std::array<std::uint8_t, 64> kBayer{
    0, 32, 8,  40, 2, 34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
    3, 35, 11, 43, 1, 33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// An edge of a drawing (a cell holding both sides of a contrast) is cut
// where the dark side covers half of it, so outlines and lettering stay
// crisp; only flat tones get the pattern.
std::vector<bool> patterned(const Cellmap& map, const Box& box) {
  std::vector<bool> ink(map.grey.size());
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const std::size_t here = map.at(x, y);
      const std::size_t step = static_cast<std::size_t>(((y + box.y) % 8) * 8 + (x + box.x) % 8);
      // Ink below (rank + 1/2) / 64 of paper: black is always ink, white never.
      const std::int64_t cut = (2 * std::int64_t{kBayer[step]} + 1) * kPaper;
      if (map.edge_cut[here] >= 0) {
        ink[here] = map.stroke[here] || map.grey[here] < map.edge_cut[here];
      } else {
        ink[here] = map.stroke[here] || std::int64_t{map.grey[here]} * 128 < cut;
      }
    }
  }
  return ink;
}

// The cut between level threshold - 1 (ink) and level threshold (paper),
// halfway between them in linear light (a cell is ink when twice its grey
// is below this), so that no pixel of an exact level is moved across it.
std::int64_t doubled_cut(int threshold) {
  if (threshold <= 0) return std::numeric_limits<std::int64_t>::min();
  const auto& lin = linear16();
  return std::int64_t{lin[static_cast<std::size_t>(threshold - 1)]} + lin[static_cast<std::size_t>(std::min(threshold, 255))];
}

std::vector<bool> cut_at(const Cellmap& map, int threshold) {
  const std::int64_t cut = doubled_cut(threshold);
  std::vector<bool> ink(map.grey.size());
  for (std::size_t i = 0; i < ink.size(); ++i) ink[i] = map.stroke[i] || 2 * std::int64_t{map.grey[i]} < cut;
  return ink;
}

// The darkest and lightest levels the picture has.
struct Span {
  int darkest = 255;
  int lightest = 0;
};
Span span_of(const std::vector<std::uint64_t>& levels) {
  Span span;
  for (int level = 0; level < 256; ++level) {
    if (levels[static_cast<std::size_t>(level)] == 0) continue;
    span.darkest = std::min(span.darkest, level);
    span.lightest = std::max(span.lightest, level);
  }
  return span;
}

// How far below the paper near it a pixel stands to be a line or an edge,
// in levels: a share of the picture's own span of levels.
int stroke_contrast(const Span& span) { return std::max(12, (span.lightest - span.darkest) * 3 / 10); }

// The strokes of a shrunk drawing: cells whose darkest pixel stands well
// below the lightest paper around them, though the cell's mean (and its
// neighbours') is light: a line thinner than a cell, which a mean would
// turn into a faint grey and a dither into a broken dotted trail. Such a
// cell is drawn as ink, and so is one the dark thing mostly fills, so an
// outline stays a connected line at least one pixel wide. A light cell
// beside one that the dark thing mostly fills is no stroke: the edge of a
// dark shape is not grown by a pixel.
// A line is told from a fine texture by the paper beside it.
// "Well below" is a share of the picture's own span of levels, so a faint
// drawing keeps its lines as a bold one does.
std::vector<bool> strokes_of(const Cellmap& map, const std::vector<std::uint16_t>& darkest,
                             const std::vector<std::uint16_t>& lightest, const Span& span, int ink_below) {
  const auto& level = level_of_grey();
  const int contrast = stroke_contrast(span);
  std::vector<bool> stroke(map.grey.size());
  auto mean_level = [&](int x, int y) { return int{level[static_cast<std::size_t>(map.grey[map.at(x, y)])]}; };
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int dark = level[darkest[map.at(x, y)]];
      if (dark >= ink_below) continue;
      int light = 0;
      for (int ny = std::max(0, y - 1); ny <= std::min(map.height - 1, y + 1); ++ny) {
        for (int nx = std::max(0, x - 1); nx <= std::min(map.width - 1, x + 1); ++nx) {
          light = std::max(light, int{level[lightest[map.at(nx, ny)]]});
        }
      }
      if (light - dark < contrast) continue;
      // A line has paper beside it: three cells around at least as light as
      // the paper, or nearly (a straight line leaves six). A fine texture
      // (hatching, a checkerboard) or detail smaller than a cell (small
      // print) has fewer, and is a tone.
      int clear = 0;
      for (int ny = std::max(0, y - 1); ny <= std::min(map.height - 1, y + 1); ++ny) {
        for (int nx = std::max(0, x - 1); nx <= std::min(map.width - 1, x + 1); ++nx) {
          if (mean_level(nx, ny) >= light - (light - dark) / 4) ++clear;
        }
      }
      if (clear < 3) continue;
      const int filled = dark + (light - dark) / 2;  // a mean at or below this is mostly the dark thing
      bool beside = false;
      if (x > 0) beside = beside || mean_level(x - 1, y) <= filled;
      if (x + 1 < map.width) beside = beside || mean_level(x + 1, y) <= filled;
      if (y > 0) beside = beside || mean_level(x, y - 1) <= filled;
      if (y + 1 < map.height) beside = beside || mean_level(x, y + 1) <= filled;
      stroke[map.at(x, y)] = mean_level(x, y) <= filled || !beside;
    }
  }
  return stroke;
}

}  // namespace

double linear_level(int level) { return linear_levels()[static_cast<std::size_t>(level & 0xFF)]; }

Box fit_box(int width, int height, Fit fit) {
  if ((width == kGraphicWidth && height == kGraphicHeight) || fit == Fit::stretch) return Box{};
  const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  return proportional_box(w, h, fit == Fit::print ? kPrintedPixel : kScreenPixel);
}

int picked_threshold(const std::vector<std::uint64_t>& levels) {
  // Otsu: the cut t (ink below t) that makes the two groups' means lie
  // furthest apart, weighted by their sizes. Each product is its own
  // statement so that no compiler fuses them differently on another machine.
  double total = 0, weighted = 0;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const double count = static_cast<double>(levels[level]);
    total += count;
    weighted += count * static_cast<double>(level);
  }
  int best = 128;
  double best_spread = 0, below = 0, below_weighted = 0;
  for (std::size_t t = 1; t < levels.size(); ++t) {
    const double count = static_cast<double>(levels[t - 1]);
    below += count;
    const double add = count * static_cast<double>(t - 1);
    below_weighted += add;
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double apart = below_weighted / below - (weighted - below_weighted) / above;
    const double sizes = below * above;
    const double squared = apart * apart;
    const double spread = sizes * squared;
    if (spread > best_spread) {
      best_spread = spread;
      best = static_cast<int>(t);
    }
  }
  return best;
}

GraphicBuilder::GraphicBuilder(int width, int height, const PictureSettings& settings)
    : GraphicBuilder(width, height, settings, fit_box(width, height, settings.fit)) {}

GraphicBuilder::GraphicBuilder(int width, int height, const PictureSettings& settings, const Box& box)
    : width_(width), height_(height), settings_(settings), box_(box) {
  // Every source column's shares of the cells it covers, worked out once
  // for all rows: column s gives column_weight_[column_start_[s] + k] to
  // cell column_first_[s] + k.
  const std::uint64_t columns = static_cast<std::uint64_t>(width);
  const std::uint64_t cells = static_cast<std::uint64_t>(box_.width);
  column_first_.reserve(columns);
  column_start_.reserve(columns + 1);
  for (std::uint64_t s = 0; s < columns; ++s) {
    const Cells across = cells_of(s, columns, cells);
    column_first_.push_back(static_cast<std::uint32_t>(across.first));
    column_start_.push_back(static_cast<std::uint32_t>(column_weight_.size()));
    for (std::uint64_t t = across.first; t <= across.last; ++t) {
      column_weight_.push_back(static_cast<std::uint32_t>(coverage(t, s, columns, cells)));
    }
  }
  column_start_.push_back(static_cast<std::uint32_t>(column_weight_.size()));
  const std::size_t count = static_cast<std::size_t>(box_.width) * static_cast<std::size_t>(box_.height);
  sums_.assign(count, 0);
  darkest_.assign(count, kPaper);
  lightest_.assign(count, 0);
  row_.assign(static_cast<std::size_t>(box_.width), 0);
  row_darkest_.assign(row_.size(), kPaper);
  row_lightest_.assign(row_.size(), 0);
  levels_.assign(256, 0);
}

// Each cell becomes the area-weighted mean of the linear greys it covers:
// the run's pixels are summed across into one row of cells, which then
// adds its share to every cell row the source row covers. The sums are
// whole numbers (a cell's total weight is width x height), so the order
// the runs come in changes nothing; at most 65535 x width x height, which
// 64 bits hold for any picture of fewer than 2^48 pixels.
void GraphicBuilder::add_pixels(int y, int x0, int step, int count, const std::uint8_t* pixels, int channels) {
  if (y < 0 || y >= height_ || x0 < 0 || step < 1 || count < 1) return;
  const auto& lin = linear16();
  const auto& level = level_of_grey();
  std::fill(row_.begin(), row_.end(), 0);
  std::fill(row_darkest_.begin(), row_darkest_.end(), kPaper);
  std::fill(row_lightest_.begin(), row_lightest_.end(), 0);
  const std::size_t size = static_cast<std::size_t>(channels);
  for (int i = 0, sx = x0; i < count && sx < width_; ++i, sx += step) {
    const std::uint32_t grey = pixel_grey(pixels + static_cast<std::size_t>(i) * size, channels, lin);
    ++levels_[level[grey]];
    const std::size_t column = static_cast<std::size_t>(sx);
    for (std::uint32_t k = column_start_[column], t = column_first_[column]; k < column_start_[column + 1]; ++k, ++t) {
      row_[t] += std::uint64_t{grey} * column_weight_[k];
      row_darkest_[t] = static_cast<std::uint16_t>(std::min<std::uint32_t>(row_darkest_[t], grey));
      row_lightest_[t] = static_cast<std::uint16_t>(std::max<std::uint32_t>(row_lightest_[t], grey));
    }
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(height_);
  const std::uint64_t cells_y = static_cast<std::uint64_t>(box_.height);
  const std::size_t cells_x = static_cast<std::size_t>(box_.width);
  const Cells down = cells_of(static_cast<std::uint64_t>(y), rows, cells_y);
  for (std::uint64_t ty = down.first; ty <= down.last; ++ty) {
    const std::uint64_t share = coverage(ty, static_cast<std::uint64_t>(y), rows, cells_y);
    for (std::size_t tx = 0; tx < cells_x; ++tx) {
      if (row_darkest_[tx] > row_lightest_[tx]) continue;  // no pixel of the run touched this cell
      const std::size_t cell = ty * cells_x + tx;
      sums_[cell] += share * row_[tx];
      darkest_[cell] = std::min(darkest_[cell], row_darkest_[tx]);
      lightest_[cell] = std::max(lightest_[cell], row_lightest_[tx]);
    }
  }
}

bool GraphicBuilder::drawing() const {
  // Flat fills and lines put most pixels on a few levels; a photo spreads
  // them. The 16 fullest levels hold at least 65% of a drawing's pixels
  // (of 300 openclipart drawings, 95% do; of a photo, a fraction of that).
  std::vector<std::uint64_t> counts = levels_;
  std::sort(counts.begin(), counts.end(), std::greater<>());
  std::uint64_t total = 0, fullest = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    total += counts[i];
    if (i < 16) fullest += counts[i];
  }
  return 100 * fullest >= 65 * total;
}

GraphicRecord GraphicBuilder::finish() const {
  Cellmap map{box_.width, box_.height, {}, {}, {}};
  const std::uint64_t area = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  map.grey.reserve(sums_.size());
  for (const std::uint64_t sum : sums_) map.grey.push_back(static_cast<std::int32_t>((sum + area / 2) / area));
  const bool drawn = drawing();
  Dither dither = settings_.dither;
  if (dither == Dither::automatic) dither = drawn ? Dither::pattern : Dither::floyd;
  const int threshold = settings_.threshold >= 0 ? settings_.threshold : picked_threshold(levels_);
  // Only a shrunk drawing has lines thinner than a cell to keep.
  const bool shrunk = width_ > box_.width || height_ > box_.height;
  if (drawn && shrunk) {
    map.stroke = strokes_of(map, darkest_, lightest_, span_of(levels_), dither == Dither::none ? threshold : 256);
  } else {
    map.stroke.assign(map.grey.size(), false);
  }
  map.edge_cut.assign(map.grey.size(), -1);
  if (drawn && shrunk) {
    const auto& level = level_of_grey();
    const int contrast = stroke_contrast(span_of(levels_));
    for (std::size_t i = 0; i < map.grey.size(); ++i) {
      if (level[lightest_[i]] - level[darkest_[i]] >= contrast) map.edge_cut[i] = (std::int32_t{darkest_[i]} + lightest_[i]) / 2;
    }
  }
  std::vector<bool> ink;
  switch (dither) {
    case Dither::atkinson: ink = diffuse(map, kAtkinson, kAtkinsonDivisor); break;
    case Dither::floyd: ink = diffuse(map, kFloyd, kFloydDivisor); break;
    case Dither::pattern: ink = patterned(map, box_); break;
    case Dither::none:
    case Dither::automatic: ink = cut_at(map, threshold); break;
  }
  GraphicRecord record{};
  for (int y = 0; y < kGraphicHeight; ++y) {
    for (int x = 0; x < kGraphicWidth; ++x) {
      const bool inside = x >= box_.x && x < box_.x + box_.width && y >= box_.y && y < box_.y + box_.height;
      const bool dark = inside && ink[static_cast<std::size_t>((y - box_.y) * box_.width + (x - box_.x))];
      if (dark != settings_.invert) record[static_cast<std::size_t>(y * kGraphicRowBytes + x / 8)] |= bit_masks[x % 8];
    }
  }
  return record;
}

GraphicRecord make_graphic(const PixelView& picture, const PictureSettings& settings) {
  GraphicBuilder builder(picture.width, picture.height, settings);
  const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
  for (int y = 0; y < picture.height; ++y) {
    builder.add_row(y, picture.pixels + static_cast<std::size_t>(y) * stride, picture.channels);
  }
  return builder.finish();
}

}  // namespace pelnor::make
