#include "view/picture.hpp"

#include <algorithm>

#include "clipart/gs_clip_art.hpp"
#include "library/records.hpp"
#include "sheet/screen_image.hpp"
#include "view/tiny_font.hpp"

namespace pelnor::view {

namespace {

static_assert(kSheetLabelHeight == kGlyphHeight + 4, "a label's line fits the font");

bool lit(std::uint8_t byte, int bit) { return (byte >> bit) & 1; }

void draw_graphic(Picture& picture, const std::uint8_t* record, int left, int top) {
  for (int y = 0; y < kGraphicHeight; ++y) {
    for (int x = 0; x < kGraphicWidth; ++x) {
      const bool ink = (record[y * kGraphicRowBytes + x / 8] & bit_masks[static_cast<std::size_t>(x % 8)]) != 0;
      picture.at(left + x, top + y) = ink ? kBlack : kWhite;
    }
  }
}

}  // namespace

Picture render_sheet(const std::uint8_t* sheet) {
  Picture picture(280, 192, kBlack);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = sheet + row_offsets[y];
    for (int x = 0; x < picture.width; ++x) {
      if (lit(row[x / 7], x % 7)) picture.at(x, y) = kWhite;
    }
  }
  return picture;
}

Picture render_bitmap(const std::uint8_t* pixels, int row_bytes, int rows) {
  Picture picture(row_bytes * 7, rows, kBlack);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (lit(pixels[y * row_bytes + x / 7], x % 7)) picture.at(x, y) = kWhite;
    }
  }
  return picture;
}

Picture render_graphic(const std::uint8_t* record) {
  Picture picture(kGraphicWidth, kGraphicHeight, kWhite);
  draw_graphic(picture, record, 0, 0);
  return picture;
}

Picture render_colour_graphic(const std::uint8_t* planes) {
  Picture picture;
  picture.width = kGraphicWidth;
  picture.height = kGraphicHeight;
  picture.channels = 3;
  picture.pixels = clipart::gs_colour_pixels(planes);
  return picture;
}

Picture render_contact_sheet(const std::vector<const std::uint8_t*>& graphics,
                             const std::vector<std::string>& names) {
  const int count = static_cast<int>(graphics.size());
  const int columns = std::clamp(count, 1, kSheetColumns);
  const int rows = std::max(1, (count + kSheetColumns - 1) / kSheetColumns);
  Picture picture(kSheetMargin + columns * kSheetCellWidth, kSheetMargin + rows * kSheetCellHeight, kGrey);
  for (int n = 0; n < count; ++n) {
    const int left = kSheetMargin + (n % kSheetColumns) * kSheetCellWidth;
    const int top = kSheetMargin + (n / kSheetColumns) * kSheetCellHeight;
    draw_graphic(picture, graphics[static_cast<std::size_t>(n)], left, top);
    std::string label = std::to_string(n + 1);
    if (static_cast<std::size_t>(n) < names.size() && !names[static_cast<std::size_t>(n)].empty()) {
      label += " " + names[static_cast<std::size_t>(n)];
    }
    draw_text(picture, label, left, top + kGraphicHeight + 2, kGraphicWidth);
  }
  return picture;
}

Picture enlarge(const Picture& picture, int factor) {
  Picture big;
  big.width = picture.width * factor;
  big.height = picture.height * factor;
  big.channels = picture.channels;
  const auto channels = static_cast<std::size_t>(picture.channels);
  big.pixels.resize(static_cast<std::size_t>(big.width) * static_cast<std::size_t>(big.height) * channels);
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(picture.width) +
                                static_cast<std::size_t>(x / factor)) * channels;
      const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(big.width) +
                              static_cast<std::size_t>(x)) * channels;
      std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(from), channels,
                  big.pixels.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return big;
}

}  // namespace pelnor::view
