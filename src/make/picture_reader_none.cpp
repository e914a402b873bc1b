// The picture reader of a build without decoders (the web module, whose
// page has the browser decode pictures): a picture is told by its first
// bytes as everywhere, and refused with that reason.
#include "disk/picture_signature.hpp"
#include "make/picture_reader.hpp"

namespace pelnor::make {

namespace {

std::string not_decoded(const char* kind) {
  return kind == nullptr ? "not a picture: no PNG, GIF, BMP, JPEG, PNM, WebP or TIFF begins so"
                         : std::string(kind) + " pictures are not decoded by this build, which has no picture decoders";
}

}  // namespace

const char* picture_magic(const std::uint8_t* data, std::size_t size) { return disk::picture_signature(data, size); }

const char* picture_kind(const std::uint8_t* data, std::size_t size) { return picture_magic(data, size); }

PictureGraphic decode_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings&, const PictureLimits&) {
  PictureGraphic result;
  result.problem = not_decoded(picture_magic(data, size));
  return result;
}

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size, const PictureLimits&) {
  DecodedPicture picture;
  picture.problem = not_decoded(picture_magic(data, size));
  return picture;
}

}  // namespace pelnor::make
