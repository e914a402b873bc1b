// SVG in a build without an SVG renderer (Windows, whose WIC has no SVG
// decoder): a drawing is told as everywhere, and refused with that reason.
#include "make/picture_svg.hpp"

namespace pelnor::make {

namespace {

constexpr const char* kUnread = "SVG drawings are not read by this build (it has no SVG renderer)";

}  // namespace

PictureGraphic svg_graphic(const std::uint8_t*, std::size_t, const PictureSettings&) {
  PictureGraphic result;
  result.problem = kUnread;
  return result;
}

DecodedPicture svg_picture(const std::uint8_t*, std::size_t, const PictureLimits&) {
  DecodedPicture picture;
  picture.problem = kUnread;
  return picture;
}

}  // namespace pelnor::make
