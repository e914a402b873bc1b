// The picture reader of the web module, which carries no picture decoder:
// the page has the browser decode each picture and stages its pixels
// (picture_pixels.hpp); a picture is told by its first bytes, and its
// graphic is made from the pixels staged for exactly its bytes, by the
// same GraphicBuilder pelnor-make feeds from its decoders.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disk/picture_signature.hpp"
#include "make/picture_reader.hpp"
#include "picture_pixels.hpp"

namespace pelnor::web {

namespace {

struct Staged {
  std::vector<std::uint8_t> file;  // the bytes the pixels were decoded from
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A file's bytes found by their 64-bit FNV-1a hash and their size, then
// compared whole: a hash can be made to collide, the bytes cannot.
using Key = std::pair<std::uint64_t, std::size_t>;

Key key_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3u;
  return {hash, size};
}

std::map<Key, Staged>& staged() {
  static std::map<Key, Staged> pictures;
  return pictures;
}

}  // namespace

bool stage_pixels(const std::uint8_t* file, std::size_t size, int width, int height, const std::uint8_t* rgba) {
  if (width < 1 || height < 1) return false;
  Staged picture;
  picture.file.assign(file, file + size);
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  staged()[key_of(file, size)] = std::move(picture);
  return true;
}

void forget_pixels() { staged().clear(); }

}  // namespace pelnor::web

namespace pelnor::make {

namespace {

// The pixels staged for these bytes, or nullptr with the reason in `problem`.
const pelnor::web::Staged* staged_for(const std::uint8_t* data, std::size_t size, std::string& problem) {
  const char* kind = picture_magic(data, size);
  if (kind == nullptr) {
    problem = "not a picture: no PNG, GIF, BMP, JPEG, PNM, WebP or TIFF begins so";
    return nullptr;
  }
  const auto& pictures = pelnor::web::staged();
  const auto found = pictures.find(pelnor::web::key_of(data, size));
  if (found == pictures.end() || (size != 0 && std::memcmp(found->second.file.data(), data, size) != 0)) {
    problem = std::string("the pixels of this ") + kind + " picture were not given: the browser could not decode it";
    return nullptr;
  }
  return &found->second;
}

// True for a picture the native decoders give as grey (a PNG of colour
// type 0 or 4, a PBM or PGM): the browser spreads its grey to R, G and B,
// and the graphic is made of that grey alone, as pelnor-make makes it
// (Rec. 709 weights of three equal levels need not sum back to the level).
bool grey_file(const std::uint8_t* data, std::size_t size, const char* kind) {
  if (std::strcmp(kind, "PNG") == 0) return size > 25 && (data[25] == 0 || data[25] == 4);
  if (std::strcmp(kind, "PNM") == 0) return size > 1 && std::strchr("1245", data[1]) != nullptr && data[1] != 0;
  return false;
}

}  // namespace

const char* picture_magic(const std::uint8_t* data, std::size_t size) { return disk::picture_signature(data, size); }

const char* picture_kind(const std::uint8_t* data, std::size_t size) { return picture_magic(data, size); }

PictureGraphic decode_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings,
                              const PictureLimits&) {
  PictureGraphic result;
  const pelnor::web::Staged* picture = staged_for(data, size, result.problem);
  if (picture == nullptr) return result;
  GraphicBuilder builder(picture->width, picture->height, settings);
  const std::size_t width = static_cast<std::size_t>(picture->width);
  const bool grey = grey_file(data, size, picture_magic(data, size));
  std::vector<std::uint8_t> grey_row(grey ? width * 2 : 0);  // grey and alpha
  for (int y = 0; y < picture->height; ++y) {
    const std::uint8_t* row = picture->rgba.data() + width * 4 * static_cast<std::size_t>(y);
    if (!grey) {
      builder.add_row(y, row, 4);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      grey_row[x * 2] = row[x * 4];
      grey_row[x * 2 + 1] = row[x * 4 + 3];
    }
    builder.add_row(y, grey_row.data(), 2);
  }
  result.width = picture->width;
  result.height = picture->height;
  result.box = builder.box();
  result.graphic = builder.finish();
  return result;
}

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  DecodedPicture result;
  const pelnor::web::Staged* picture = staged_for(data, size, result.problem);
  if (picture == nullptr) return result;
  const std::uint64_t pixels = std::uint64_t{static_cast<unsigned>(picture->width)} * static_cast<unsigned>(picture->height);
  if (pixels > limits.held_pixels) {
    result.problem = "is " + std::to_string(picture->width) + " x " + std::to_string(picture->height) +
                     " pixels, more than the largest picture held whole (" + std::to_string(limits.held_pixels) + " pixels)";
    return result;
  }
  // A grey picture held as grey and alpha, so that its graphic is made as
  // decode_graphic makes it.
  const int channels = grey_file(data, size, picture_magic(data, size)) ? 2 : 4;
  const std::size_t count = picture->rgba.size() / 4;
  result.pixels = {static_cast<std::uint8_t*>(std::malloc(count * static_cast<std::size_t>(channels))), std::free};
  if (result.pixels == nullptr) {
    result.problem = "is too large to hold in memory";
    return result;
  }
  if (channels == 4) {
    std::memcpy(result.pixels.get(), picture->rgba.data(), picture->rgba.size());
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      result.pixels.get()[i * 2] = picture->rgba[i * 4];
      result.pixels.get()[i * 2 + 1] = picture->rgba[i * 4 + 3];
    }
  }
  result.width = picture->width;
  result.height = picture->height;
  result.channels = channels;
  return result;
}

}  // namespace pelnor::make
