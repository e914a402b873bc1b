// Pictures made into graphics: the fit boxes worked out by hand, exact
// black and white, small pictures drawn by hand for each fit, the ink
// density of greys, alpha, the threshold and --invert.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "make/picture_graphic.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

using make::Box;
using make::Dither;
using make::Fit;
using make::PictureSettings;

constexpr Fit kFits[] = {Fit::print, Fit::screen, Fit::stretch};
constexpr Dither kDithers[] = {Dither::atkinson, Dither::floyd, Dither::none, Dither::pattern, Dither::automatic};

Bytes graphic_of(const TestPicture& picture, const PictureSettings& settings) {
  const make::PixelView view{picture.pixels.data(), picture.width, picture.height, picture.channels};
  const GraphicRecord record = make::make_graphic(view, settings);
  return Bytes(record.begin(), record.end());
}

Bytes graphic_of(const TestPicture& picture, Fit fit, Dither dither) {
  PictureSettings settings;
  settings.fit = fit;
  settings.dither = dither;
  return graphic_of(picture, settings);
}

double density(const Bytes& record) { return ink_count(record) / double(88 * 52); }

// The sRGB decoding, written out here on its own.
double linear(int level) {
  const double c = level / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Each picture in a row of pixels: `left` then `right`, or `top` over `bottom`.
TestPicture two_pixels(bool across, std::uint8_t first, std::uint8_t second) {
  TestPicture picture = grey_picture(across ? 2 : 1, across ? 1 : 2, 0);
  picture.pixels = {first, second};
  return picture;
}

TEST(MakeFit, BoxesAreTheWorkedExamples) {
  struct Case {
    int width, height;
    Fit fit;
    Box box;
  };
  const Case cases[] = {
      {100, 100, Fit::print, {5, 0, 78, 52}},    // 156 x 156 dots
      {640, 480, Fit::print, {0, 4, 88, 44}},    // 176 x 132 dots
      {100, 100, Fit::screen, {15, 0, 57, 52}},  // 56.875 rounded up
      {640, 480, Fit::screen, {6, 0, 76, 52}},
      {2, 1, Fit::print, {0, 11, 88, 29}},
      {1, 2, Fit::print, {24, 0, 39, 52}},
      {2, 1, Fit::screen, {0, 6, 88, 40}},
      {1, 2, Fit::screen, {30, 0, 28, 52}},
      {10000, 10, Fit::print, {0, 25, 88, 1}},  // never thinner than a pixel
      {10, 10000, Fit::screen, {43, 0, 1, 52}},
      {640, 480, Fit::stretch, {0, 0, 88, 52}},
      {88, 52, Fit::print, {0, 0, 88, 52}},  // a graphic already: pixel for pixel
      {88, 52, Fit::screen, {0, 0, 88, 52}},
      {176, 104, Fit::print, {0, 8, 88, 35}},  // twice a graphic's size is no graphic: fitted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " fit " + std::to_string(int(c.fit)));
    EXPECT_EQ(make::fit_box(c.width, c.height, c.fit), c.box);
  }
}

TEST(MakeFit, ProportionsAreKeptOnPaperAndScreenWithinAPixel) {
  // Printed, a pixel is 2 x 3 dots; on the screen 32 x 35 units.
  struct Shape {
    Fit fit;
    double wide, tall;
  };
  const Shape shapes[] = {{Fit::print, 2, 3}, {Fit::screen, 32, 35}};
  const int sizes[][2] = {{100, 100}, {300, 200}, {200, 300}, {1920, 1080}, {50, 400}, {400, 50}, {77, 91}};
  for (const Shape& shape : shapes) {
    for (const auto& size : sizes) {
      const Box box = make::fit_box(size[0], size[1], shape.fit);
      SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
      EXPECT_TRUE(box.width == 88 || box.height == 52);
      EXPECT_EQ(box.x, (88 - box.width) / 2);
      EXPECT_EQ(box.y, (52 - box.height) / 2);
      const double seen = box.width * shape.wide / (box.height * shape.tall);
      const double wanted = double(size[0]) / size[1];
      // Rounding moves the free side by at most half a pixel.
      const double slack = box.width == 88 ? 0.5 / box.height : 0.5 / box.width;
      EXPECT_NEAR(seen / wanted, 1.0, slack + 1e-9);
    }
  }
}

TEST(MakePicture, BlackAndWhiteAt88x52IsExactInEveryFitAndDither) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const Bytes bits = random_bits(seed);
    const TestPicture grey = picture_of_bits(bits);
    TestPicture rgba{88, 52, 4, {}};
    for (const std::uint8_t level : grey.pixels) rgba.pixels.insert(rgba.pixels.end(), {level, level, level, 255});
    for (const Fit fit : kFits) {
      for (const Dither dither : kDithers) {
        SCOPED_TRACE(std::to_string(int(fit)) + "/" + std::to_string(int(dither)));
        EXPECT_EQ(graphic_of(grey, fit, dither), bits);
        EXPECT_EQ(graphic_of(rgba, fit, dither), bits);
      }
    }
  }
}

TEST(MakePicture, SmallPicturesGiveTheirHandWorkedGraphics) {
  struct Case {
    bool across;  // 2 x 1 (black, white) or 1 x 2 (black over white)
    Fit fit;
    int x0, y0, x1, y1;  // the ink
  };
  const Case cases[] = {
      {true, Fit::print, 0, 11, 44, 40},    // box 88 x 29 at (0, 11): its left half
      {true, Fit::screen, 0, 6, 44, 46},    // box 88 x 40 at (0, 6)
      {true, Fit::stretch, 0, 0, 44, 52},
      {false, Fit::print, 24, 0, 63, 26},   // box 39 x 52 at (24, 0): its top half
      {false, Fit::screen, 30, 0, 58, 26},  // box 28 x 52 at (30, 0)
      {false, Fit::stretch, 0, 0, 88, 26},
  };
  for (const Case& c : cases) {
    for (const Dither dither : kDithers) {
      SCOPED_TRACE(std::string(c.across ? "2 x 1" : "1 x 2") + " fit " + std::to_string(int(c.fit)) + " dither " +
                   std::to_string(int(dither)));
      EXPECT_EQ(graphic_of(two_pixels(c.across, 0, 255), c.fit, dither), ink_rectangle(c.x0, c.y0, c.x1, c.y1));
    }
  }
}

TEST(MakePicture, OnePixelFillsItsBox) {
  EXPECT_EQ(graphic_of(grey_picture(1, 1, 0), Fit::print, Dither::atkinson), ink_rectangle(5, 0, 83, 52));
  EXPECT_EQ(graphic_of(grey_picture(1, 1, 0), Fit::screen, Dither::floyd), ink_rectangle(15, 0, 72, 52));
  EXPECT_EQ(graphic_of(grey_picture(1, 1, 0), Fit::stretch, Dither::none), ink_rectangle(0, 0, 88, 52));
  EXPECT_EQ(ink_count(graphic_of(grey_picture(1, 1, 255), Fit::print, Dither::atkinson)), 0);
}

TEST(MakeDither, UniformGreysGiveTheInkOfTheirLinearLight) {
  // Floyd-Steinberg keeps the whole error: ink covers 1 - linear grey.
  // Atkinson drops a quarter of it: close in the middle, off towards the ends.
  for (const int level : {16, 48, 96, 128, 160, 200, 240}) {
    SCOPED_TRACE(level);
    const TestPicture patch = grey_picture(88, 52, static_cast<std::uint8_t>(level));
    const double expected = 1.0 - linear(level);
    EXPECT_NEAR(density(graphic_of(patch, Fit::print, Dither::floyd)), expected, 0.02);
    const double atkinson = density(graphic_of(patch, Fit::print, Dither::atkinson));
    if (level >= 128 && level <= 200) {
      EXPECT_NEAR(atkinson, expected, 0.08);
    } else {
      // The dropped error pushes the dark end to ink and the light end to paper.
      EXPECT_NEAR(atkinson, expected, 0.12);
      EXPECT_TRUE(level < 128 ? atkinson >= expected : atkinson <= expected) << atkinson;
    }
    EXPECT_EQ(density(graphic_of(patch, Fit::print, Dither::none)), level < 128 ? 1.0 : 0.0);
  }
}

TEST(MakeDither, ARampDarkensSteadilyFromWhiteToBlack) {
  // Levels 255 at the left down to 0 at the right, over 880 columns.
  TestPicture ramp = grey_picture(880, 52, 0);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 880; ++x) ramp.pixels[static_cast<std::size_t>(y * 880 + x)] = static_cast<std::uint8_t>(255 - x * 255 / 879);
  }
  for (const Dither dither : {Dither::atkinson, Dither::floyd}) {
    SCOPED_TRACE(int(dither));
    const Bytes record = graphic_of(ramp, Fit::stretch, dither);
    // Ink in bands of 11 columns, against the mean of 1 - linear over the band.
    double previous = -1;
    for (int band = 0; band < 8; ++band) {
      int ink = 0;
      double expected = 0;
      for (int x = band * 11; x < band * 11 + 11; ++x) {
        for (int y = 0; y < 52; ++y) ink += ink_at(record, x, y);
        for (int sx = x * 10; sx < x * 10 + 10; ++sx) expected += (1.0 - linear(255 - sx * 255 / 879)) / 10;
      }
      expected /= 11;
      const double got = ink / double(11 * 52);
      EXPECT_NEAR(got, expected, dither == Dither::floyd ? 0.04 : 0.12) << "band " << band;
      EXPECT_GE(got, previous - 0.02) << "band " << band;
      previous = got;
    }
  }
}

TEST(MakeDither, ShrinkingAveragesInLinearLight) {
  // A checkerboard shrunk by two: every cell half black, half white, which
  // is 0.5 in linear light (ink on half) and not grey 128 (ink on 78%).
  TestPicture board = grey_picture(176, 104, 0);
  for (int y = 0; y < 104; ++y) {
    for (int x = 0; x < 176; ++x) board.pixels[static_cast<std::size_t>(y * 176 + x)] = (x + y) % 2 ? 255 : 0;
  }
  EXPECT_NEAR(density(graphic_of(board, Fit::stretch, Dither::floyd)), 0.5, 0.02);
}

TEST(MakeDither, TheThresholdCutsAtTheGreyLevel) {
  // Level x * 3 in column x (0 to 255 over 86 columns), every row alike.
  TestPicture levels = grey_picture(88, 52, 255);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 86; ++x) levels.pixels[static_cast<std::size_t>(y * 88 + x)] = static_cast<std::uint8_t>(x * 3);
  }
  for (const int threshold : {0, 1, 3, 4, 128, 129, 255}) {
    SCOPED_TRACE(threshold);
    PictureSettings settings;
    settings.dither = Dither::none;
    settings.threshold = threshold;
    const int below = threshold == 0 ? 0 : (threshold - 1) / 3 + 1;  // columns whose level is under the threshold
    EXPECT_EQ(graphic_of(levels, settings), ink_rectangle(0, 0, below, 52));
  }
}

TEST(MakeAlpha, TransparentIsPaperAndHalfTransparentBlackIsHalfInk) {
  // Black RGBA: the left half opaque, the right half clear.
  TestPicture rgba{88, 52, 4, {}};
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) rgba.pixels.insert(rgba.pixels.end(), {0, 0, 0, static_cast<std::uint8_t>(x < 44 ? 255 : 0)});
  }
  for (const Dither dither : kDithers) EXPECT_EQ(graphic_of(rgba, Fit::print, dither), ink_rectangle(0, 0, 44, 52));
  // Grey and alpha: black at alpha 128 over white is 127/255 in linear light.
  TestPicture half{88, 52, 2, {}};
  for (int i = 0; i < 88 * 52; ++i) half.pixels.insert(half.pixels.end(), {0, 128});
  EXPECT_NEAR(density(graphic_of(half, Fit::print, Dither::floyd)), 128 / 255.0, 0.02);
}

TEST(MakeInvert, SwapsInkAndPaperEverywhereMarginsToo) {
  const TestPicture square = grey_picture(100, 100, 0);
  PictureSettings settings;
  const Bytes plain = graphic_of(square, settings);
  ASSERT_EQ(plain, ink_rectangle(5, 0, 83, 52));
  settings.invert = true;
  Bytes flipped = graphic_of(square, settings);
  for (std::uint8_t& byte : flipped) byte = static_cast<std::uint8_t>(~byte);
  EXPECT_EQ(flipped, plain);
}

// A picture of many greys, and the same pixels handed to a builder in
// another order: rows bottom first, each as two interlaced runs.
TEST(MakeRedraw, TheOrderOfTheRunsChangesNothing) {
  TestPicture picture{301, 203, 4, {}};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const auto level = static_cast<std::uint8_t>((x * 37 + y * 91 + x * y * 13) % 256);
      picture.pixels.insert(picture.pixels.end(), {level, static_cast<std::uint8_t>(255 - level), static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + 50)});
    }
  }
  for (const Dither dither : kDithers) {
    SCOPED_TRACE(int(dither));
    PictureSettings settings;
    settings.dither = dither;
    const Bytes whole = graphic_of(picture, settings);
    make::GraphicBuilder builder(picture.width, picture.height, settings);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (int y = picture.height - 1; y >= 0; --y) {
      Bytes odd, even;
      for (int x = 0; x < picture.width; ++x) {
        const std::uint8_t* p = picture.pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
        (x % 2 ? odd : even).insert((x % 2 ? odd : even).end(), p, p + 4);
      }
      builder.add_pixels(y, 1, 2, picture.width / 2, odd.data(), 4);
      builder.add_pixels(y, 0, 2, (picture.width + 1) / 2, even.data(), 4);
    }
    const GraphicRecord record = builder.finish();
    EXPECT_EQ(Bytes(record.begin(), record.end()), whole);
    EXPECT_GT(ink_count(whole), 0);
  }
}

TEST(MakeRedraw, AFlatGreyIsAnEvenPatternOfItsTone) {
  // Level 170 over 352 x 208, shrunk 4 x: every 8 x 8 tile of the pattern
  // alike, so no worms and no drift, and as much paper as there is light.
  for (const Dither dither : {Dither::pattern, Dither::automatic}) {
    SCOPED_TRACE(int(dither));
    const Bytes record = graphic_of(grey_picture(352, 208, 170), Fit::stretch, dither);
    for (int y = 0; y + 8 < 52; ++y) {
      for (int x = 0; x + 8 < 88; ++x) {
        ASSERT_EQ(ink_at(record, x, y), ink_at(record, x + 8, y)) << x << "," << y;
        ASSERT_EQ(ink_at(record, x, y), ink_at(record, x, y + 8)) << x << "," << y;
      }
    }
    EXPECT_NEAR(1.0 - density(record), linear(170), 1.0 / 64 + 0.01);
  }
}

// The ink of a graphic as one 8-connected piece, counted from one pixel.
int connected_ink(const Bytes& record, int x0, int y0) {
  std::vector<bool> seen(88 * 52);
  std::vector<std::pair<int, int>> todo{{x0, y0}};
  int count = 0;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || x >= 88 || y < 0 || y >= 52 || seen[static_cast<std::size_t>(y * 88 + x)] || !ink_at(record, x, y)) continue;
    seen[static_cast<std::size_t>(y * 88 + x)] = true;
    ++count;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) todo.emplace_back(x + dx, y + dy);
    }
  }
  return count;
}

TEST(MakeRedraw, AThinLightCircleShrunkEightTimesStaysAConnectedRing) {
  // A one-pixel circle of level 192 on white, radius 160, in a picture of
  // 704 x 416: a mean over the 8 x 8 pixels of a cell is level 250 or
  // lighter, which no dither shows as a line.
  TestPicture picture = grey_picture(704, 416, 255);
  for (int step = 0; step < 4000; ++step) {
    const double angle = step * 2 * std::numbers::pi / 4000;
    const int x = int(std::lround(352 + 160 * std::cos(angle))), y = int(std::lround(208 + 160 * std::sin(angle)));
    picture.pixels[static_cast<std::size_t>(y * 704 + x)] = 192;
  }
  for (const Dither dither : kDithers) {
    SCOPED_TRACE(int(dither));
    const Bytes record = graphic_of(picture, Fit::stretch, dither);
    // Every point of the circle has ink within a pixel of it ...
    int first_x = -1, first_y = -1;
    for (int step = 0; step < 360; ++step) {
      const double angle = step * 2 * std::numbers::pi / 360;
      const double cx = 44 + 20 * std::cos(angle), cy = 26 + 20 * std::sin(angle);
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = int(std::floor(cx)) + dx, y = int(std::floor(cy)) + dy;
          if (ink_at(record, x, y)) {
            near = true;
            first_x = x, first_y = y;
          }
        }
      }
      EXPECT_TRUE(near) << "no ink near " << step << " degrees";
    }
    ASSERT_GE(first_x, 0);
    // ... all of it one ring, a line and no band: about the circumference, 126.
    EXPECT_EQ(connected_ink(record, first_x, first_y), ink_count(record));
    EXPECT_LT(ink_count(record), 2 * 126);
    EXPECT_FALSE(ink_at(record, 44, 26));
  }
}

TEST(MakeRedraw, APhotoKeepsItsToneAndADrawingIsToldFromIt) {
  // A ramp from level 64 to 192 with a grain of +-12 levels, as a photo
  // has: no level holds many pixels.
  TestPicture photo = grey_picture(880, 520, 0);
  double linear_sum = 0;
  for (int y = 0; y < 520; ++y) {
    for (int x = 0; x < 880; ++x) {
      const int grain = int((std::uint32_t(x * 2654435761u) ^ std::uint32_t(y * 40503u)) % 25) - 12;
      const int level = 64 + x * 128 / 880 + grain;
      photo.pixels[static_cast<std::size_t>(y * 880 + x)] = static_cast<std::uint8_t>(level);
      linear_sum += linear(level);
    }
  }
  const double paper = linear_sum / (880 * 520);
  make::GraphicBuilder builder(880, 520, PictureSettings{});
  for (int y = 0; y < 520; ++y) builder.add_row(y, photo.pixels.data() + static_cast<std::size_t>(y) * 880, 1);
  EXPECT_FALSE(builder.drawing());
  const Bytes seen = graphic_of(photo, Fit::stretch, Dither::automatic);
  // Paper on as much of the graphic as there is light in the picture:
  // not darker (Atkinson's dropped error prints this ramp's dark end solid).
  EXPECT_NEAR(1.0 - density(seen), paper, 0.02);
  EXPECT_LT(1.0 - density(graphic_of(photo, Fit::stretch, Dither::atkinson)), paper - 0.03);
  // The circle of the test above is a drawing.
  make::GraphicBuilder drawn(4, 4, PictureSettings{});
  const std::uint8_t row[4] = {255, 255, 192, 255};
  for (int y = 0; y < 4; ++y) drawn.add_row(y, row, 1);
  EXPECT_TRUE(drawn.drawing());
}

TEST(MakeRedraw, AThresholdPickedFromThePictureLeavesNoLightDrawingBlank) {
  // A box outline of level 215, three pixels wide, on white, shrunk 5 x:
  // level 128 cuts nothing of it; the picked threshold lies between the
  // two levels.
  TestPicture light = grey_picture(440, 260, 255);
  for (int y = 40; y < 220; ++y) {
    for (int x = 60; x < 380; ++x) {
      const bool edge = y < 43 || y >= 217 || x < 63 || x >= 377;
      if (edge) light.pixels[static_cast<std::size_t>(y * 440 + x)] = 215;
    }
  }
  std::vector<std::uint64_t> levels(256);
  levels[215] = 3000, levels[255] = 100000;
  const int picked = make::picked_threshold(levels);
  EXPECT_GT(picked, 215);
  EXPECT_LE(picked, 255);
  EXPECT_EQ(make::picked_threshold(std::vector<std::uint64_t>{std::vector<std::uint64_t>(256, 0)}), 128);
  for (const Dither dither : kDithers) {
    SCOPED_TRACE(int(dither));
    const Bytes record = graphic_of(light, Fit::stretch, dither);
    // The outline, whole: its four sides, and nothing inside.
    EXPECT_TRUE(ink_at(record, 44, 8) && ink_at(record, 44, 43) && ink_at(record, 12, 26) && ink_at(record, 75, 26));
    EXPECT_FALSE(ink_at(record, 44, 26));
  }
  PictureSettings told;
  told.dither = Dither::none;
  told.threshold = 128;  // a threshold given is the threshold used
  EXPECT_EQ(ink_count(graphic_of(light, told)), 0);
}

}  // namespace
}  // namespace pelnor::testing
