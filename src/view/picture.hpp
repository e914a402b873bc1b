// A picture in memory, grey (one byte a pixel, 0 black, 255 white) or, for
// the one kind of file that has colour, RGB (three bytes a pixel), and the
// renderings of every file of the system as such a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/records.hpp"

namespace pelnor::view {

inline constexpr std::uint8_t kBlack = 0x00;
inline constexpr std::uint8_t kWhite = 0xFF;
inline constexpr std::uint8_t kGrey = 0xC0;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;                  // 1 grey, 3 RGB
  std::vector<std::uint8_t> pixels;  // row by row from the top, `channels` bytes a pixel

  Picture() = default;
  Picture(int w, int h, std::uint8_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  // A grey picture's pixel.
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The 280 x 192 hi-res screen of an 8192-byte sheet: lit pixels white, bit 7 ignored.
Picture render_sheet(const std::uint8_t* sheet);

// A hi-res bitmap of `row_bytes` bytes by `rows`: (row_bytes * 7) x rows pixels.
Picture render_bitmap(const std::uint8_t* pixels, int row_bytes, int rows);

// One 572-byte graphic: 88 x 52, ink black on white.
Picture render_graphic(const std::uint8_t* record);

// A Print Shop GS colour graphic (three 572-byte planes): 88 x 52 RGB, in
// its eight colours.
Picture render_colour_graphic(const std::uint8_t* planes);

// A contact sheet's layout: up to eight graphics a row, each in a cell of
// 94 x 67 pixels (the graphic, a line of label under it and the margin that
// follows), after a margin of 6 pixels at the top and the left.
inline constexpr int kSheetColumns = 8;
inline constexpr int kSheetMargin = 6;
inline constexpr int kSheetLabelHeight = 9;  // a line of the 5-pixel font, 2 pixels above and below
inline constexpr int kSheetCellWidth = kGraphicWidth + kSheetMargin;
inline constexpr int kSheetCellHeight = kGraphicHeight + kSheetLabelHeight + kSheetMargin;

// All graphics of a library in a grid, in file order, each numbered from 1
// and, where `names` holds one, labelled with its picture name.
Picture render_contact_sheet(const std::vector<const std::uint8_t*>& graphics,
                             const std::vector<std::string>& names);

// Each pixel enlarged to `factor` x `factor`.
Picture enlarge(const Picture& picture, int factor);

}  // namespace pelnor::view
