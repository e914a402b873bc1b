// A 3 x 5 pixel font for the labels of contact sheets: digits, capitals,
// '.', and the space; anything else draws as a space.
#pragma once

#include <string_view>

#include "view/picture.hpp"

namespace pelnor::view {

inline constexpr int kGlyphWidth = 3;
inline constexpr int kGlyphHeight = 5;

// Draws black text with its top-left corner at (left, top), one pixel
// between glyphs, cut at `max_width` pixels.
void draw_text(Picture& picture, std::string_view text, int left, int top, int max_width);

}  // namespace pelnor::view
