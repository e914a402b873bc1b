// SVG drawings: rendered by librsvg into cairo straight at the size of the
// box the drawing is fitted to in the graphic, never at their own size and
// then shrunk, so that nothing of a large drawing is drawn that no graphic
// pixel would show and the rendering costs no more than the box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "make/picture_reader.hpp"

namespace pelnor::make {

// The size a drawing is taken to have when it gives neither width and
// height nor a viewBox: the size a web browser gives such a picture.
constexpr double kSvgDefaultWidth = 300;
constexpr double kSvgDefaultHeight = 150;

// How many rendered pixels a graphic pixel is, across and down: the
// drawing is rendered at this multiple of its box, so that a line thinner
// than a graphic pixel still has a dark pixel in every cell it crosses,
// which the graphic keeps as a stroke.
constexpr int kSvgDetail = 4;

// The drawing made into a graphic: width and height are its own size in
// pixels, rounded (at least 1).
PictureGraphic svg_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings);

// The whole drawing rendered at its own size, made smaller (its shape
// kept) where that is past the limits' side or held pixels.
DecodedPicture svg_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits);

}  // namespace pelnor::make
