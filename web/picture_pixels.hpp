// The pixels of the pictures the page has decoded: the browser decodes
// each chosen picture and hands its RGBA pixels over here, beside the
// file's bytes in the stage; the picture reader of the web module
// (picture_pixels.cpp) finds them again by those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor::web {

// Keeps width x height RGBA pixels (rows top first, alpha not
// premultiplied) as the picture `file` decodes to, replacing any kept for
// the same bytes. False for a size of nothing.
bool stage_pixels(const std::uint8_t* file, std::size_t size, int width, int height, const std::uint8_t* rgba);

// An SVG drawing is rendered by the browser once for each fit, straight
// at kSvgDetail times the box the fit gives a width x height picture (the
// drawing's own size, as the browser gives it): drawing_rendering says that
// size for fit 0 (print), 1 (screen) or 2 (stretch), and stage_drawing
// keeps the rendering, refusing one of another size.
struct RenderingSize {
  int width = 0;
  int height = 0;
};
RenderingSize drawing_rendering(int width, int height, int fit);
bool stage_drawing(const std::uint8_t* file, std::size_t size, int width, int height, int fit, int rendered_width,
                   int rendered_height, const std::uint8_t* rgba);

// Forgets every picture's pixels.
void forget_pixels();

}  // namespace pelnor::web
