// Print Shop GS clip art made into graphics: a monochrome file is a graphic
// as it is; a colour one is drawn in its eight colours and made monochrome
// as a picture of them is, by their lightness through the chosen dither.
#include "make/clip_art_sources.hpp"

#include <algorithm>

namespace pelnor::make {

GraphicRecord gs_graphic(clipart::GsKind kind, const std::uint8_t* bytes, const PictureSettings& settings) {
  if (kind == clipart::GsKind::monochrome) {
    GraphicRecord record{};
    std::copy_n(bytes, record.size(), record.begin());
    return record;
  }
  const std::vector<std::uint8_t> pixels = clipart::gs_colour_pixels(bytes);
  return make_graphic(PixelView{pixels.data(), kGraphicWidth, kGraphicHeight, 3}, settings);
}

const char* gs_kind_text(clipart::GsKind kind) {
  return kind == clipart::GsKind::monochrome ? "monochrome" : "colour";
}

}  // namespace pelnor::make
