#include "make/picture_graphic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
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

// The linear grey of one pixel over white paper: Rec. 709 luminance of the
// linear channels, then the alpha blend (transparent is paper, 1).
double pixel_grey(const std::uint8_t* p, int channels, const std::array<double, 256>& lin) {
  double grey;
  double alpha = 1.0;
  if (channels <= 2) {
    grey = lin[p[0]];
    if (channels == 2) alpha = p[1] / 255.0;
  } else {
    grey = 0.2126 * lin[p[0]] + 0.7152 * lin[p[1]] + 0.0722 * lin[p[2]];
    if (channels == 4) alpha = p[3] / 255.0;
  }
  return alpha * grey + (1.0 - alpha);
}

// How much of target cell `t` (of n over the axis) source pixel `s` (of
// size over it) covers, as a share of the cell. In units of 1/n of a
// source pixel, the cell is [t * size, (t + 1) * size) and the pixel
// [s * n, (s + 1) * n).
double coverage(std::uint64_t t, std::uint64_t s, std::uint64_t size, std::uint64_t n) {
  const std::uint64_t lo = std::max(t * size, s * n);
  const std::uint64_t hi = std::min((t + 1) * size, (s + 1) * n);
  return hi > lo ? static_cast<double>(hi - lo) / static_cast<double>(size) : 0.0;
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

constexpr double kMidGrey = 0.5;  // in linear light: error diffusion keeps the mean ink over an area

template <std::size_t N>
std::vector<bool> diffuse(std::vector<double> cells, int width, int height, const std::array<Spread, N>& spread,
                          int divisor) {
  std::vector<bool> ink(cells.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t here = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const bool dark = cells[here] < kMidGrey;
      ink[here] = dark;
      const double error = cells[here] - (dark ? 0.0 : 1.0);
      for (const Spread& s : spread) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (nx < 0 || nx >= width || ny >= height) continue;
        cells[static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) + static_cast<std::size_t>(nx)] +=
            error * s.share / divisor;
      }
    }
  }
  return ink;
}

// The cut between level threshold - 1 (ink) and level threshold (paper),
// halfway between them in linear light, so that rounding never moves a
// pixel of an exact level across it.
double threshold_cut(int threshold) {
  if (threshold <= 0) return -std::numeric_limits<double>::infinity();
  if (threshold > 255) return std::numeric_limits<double>::infinity();
  return (linear_level(threshold - 1) + linear_level(threshold)) / 2;
}

std::vector<bool> to_ink(std::vector<double> cells, const Box& box, const PictureSettings& settings) {
  switch (settings.dither) {
    case Dither::atkinson: return diffuse(std::move(cells), box.width, box.height, kAtkinson, kAtkinsonDivisor);
    case Dither::floyd: return diffuse(std::move(cells), box.width, box.height, kFloyd, kFloydDivisor);
    case Dither::none: break;
  }
  const double cut = threshold_cut(settings.threshold);
  std::vector<bool> ink(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) ink[i] = cells[i] < cut;
  return ink;
}

}  // namespace

double linear_level(int level) { return linear_levels()[static_cast<std::size_t>(level & 0xFF)]; }

Box fit_box(int width, int height, Fit fit) {
  if ((width == kGraphicWidth && height == kGraphicHeight) || fit == Fit::stretch) return Box{};
  const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  return proportional_box(w, h, fit == Fit::print ? kPrintedPixel : kScreenPixel);
}

GraphicBuilder::GraphicBuilder(int width, int height, const PictureSettings& settings)
    : width_(width), height_(height), settings_(settings), box_(fit_box(width, height, settings.fit)) {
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
    for (std::uint64_t t = across.first; t <= across.last; ++t) column_weight_.push_back(coverage(t, s, columns, cells));
  }
  column_start_.push_back(static_cast<std::uint32_t>(column_weight_.size()));
  cells_.assign(static_cast<std::size_t>(box_.width) * static_cast<std::size_t>(box_.height), 0.0);
  row_.assign(static_cast<std::size_t>(box_.width), 0.0);
}

// Each cell becomes the area-weighted mean of the linear greys it covers:
// the run's pixels are summed across into one row of cells, which then
// adds its share to every cell row the source row covers.
void GraphicBuilder::add_pixels(int y, int x0, int step, int count, const std::uint8_t* pixels, int channels) {
  if (y < 0 || y >= height_ || x0 < 0 || step < 1 || count < 1) return;
  const auto& lin = linear_levels();
  std::fill(row_.begin(), row_.end(), 0.0);
  const std::size_t size = static_cast<std::size_t>(channels);
  for (int i = 0, sx = x0; i < count && sx < width_; ++i, sx += step) {
    const double grey = pixel_grey(pixels + static_cast<std::size_t>(i) * size, channels, lin);
    const std::size_t column = static_cast<std::size_t>(sx);
    for (std::uint32_t k = column_start_[column], t = column_first_[column]; k < column_start_[column + 1]; ++k, ++t) {
      row_[t] += grey * column_weight_[k];
    }
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(height_);
  const std::uint64_t cells_y = static_cast<std::uint64_t>(box_.height);
  const std::size_t cells_x = static_cast<std::size_t>(box_.width);
  const Cells down = cells_of(static_cast<std::uint64_t>(y), rows, cells_y);
  for (std::uint64_t ty = down.first; ty <= down.last; ++ty) {
    const double share = coverage(ty, static_cast<std::uint64_t>(y), rows, cells_y);
    for (std::size_t tx = 0; tx < cells_x; ++tx) cells_[ty * cells_x + tx] += share * row_[tx];
  }
}

GraphicRecord GraphicBuilder::finish() const {
  const std::vector<bool> ink = to_ink(cells_, box_, settings_);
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
