// The picture reader of the web module, which carries no picture decoder:
// the page has the browser decode each picture and stages its pixels
// (picture_pixels.hpp); a picture is told by its first bytes, and its
// graphic is made from the pixels staged for exactly its bytes, by the
// same GraphicBuilder pelnor-make feeds from its decoders.
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disk/picture_signature.hpp"
#include "make/picture_reader.hpp"
#include "make/picture_svg.hpp"
#include "picture_pixels.hpp"

namespace pelnor::web {

namespace {

struct Rendering {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // empty: not rendered
};

struct Staged {
  std::vector<std::uint8_t> file;  // the bytes the pixels were decoded from
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<Rendering, 3> fits;  // an SVG drawing's renderings, by fit
};

make::Fit fit_of(int fit) { return fit == 1 ? make::Fit::screen : fit == 2 ? make::Fit::stretch : make::Fit::print; }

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

RenderingSize drawing_rendering(int width, int height, int fit) {
  if (width < 1 || height < 1 || fit < 0 || fit > 2) return {};
  const make::Box box = make::fit_box(width, height, fit_of(fit));
  return {box.width * make::kSvgDetail, box.height * make::kSvgDetail};
}

bool stage_drawing(const std::uint8_t* file, std::size_t size, int width, int height, int fit, int rendered_width,
                   int rendered_height, const std::uint8_t* rgba) {
  const RenderingSize expected = drawing_rendering(width, height, fit);
  if (expected.width == 0 || rendered_width != expected.width || rendered_height != expected.height) return false;
  Staged& drawing = staged()[key_of(file, size)];
  if (drawing.file.size() != size || (size != 0 && std::memcmp(drawing.file.data(), file, size) != 0) ||
      drawing.width != width || drawing.height != height) {
    drawing = Staged{};
    drawing.file.assign(file, file + size);
    drawing.width = width;
    drawing.height = height;
  }
  Rendering& rendering = drawing.fits[static_cast<std::size_t>(fit)];
  rendering.width = rendered_width;
  rendering.height = rendered_height;
  rendering.rgba.assign(rgba, rgba + static_cast<std::size_t>(rendered_width) * static_cast<std::size_t>(rendered_height) * 4);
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

bool svg_drawing(const std::uint8_t* data, std::size_t size) {
  const char* kind = picture_magic(data, size);
  return kind != nullptr && std::strcmp(kind, "SVG") == 0;
}

const pelnor::web::Rendering* rendering_for(const pelnor::web::Staged& drawing, Fit fit) {
  const auto& rendering = drawing.fits[static_cast<std::size_t>(fit == Fit::screen ? 1 : fit == Fit::stretch ? 2 : 0)];
  return rendering.rgba.empty() ? nullptr : &rendering;
}

constexpr const char* kNotRendered = "the pixels of this SVG picture were not given: the browser could not draw it";

// A drawing's graphic from the browser's rendering for the fit, which
// fills the box the fit gives the drawing's size, as pelnor-make's does.
PictureGraphic drawing_graphic(const pelnor::web::Staged& drawing, const PictureSettings& settings) {
  PictureGraphic result;
  const pelnor::web::Rendering* rendering = rendering_for(drawing, settings.fit);
  if (rendering == nullptr) {
    result.problem = kNotRendered;
    return result;
  }
  const Box box = fit_box(drawing.width, drawing.height, settings.fit);
  GraphicBuilder builder(rendering->width, rendering->height, settings, box);
  const std::size_t row = static_cast<std::size_t>(rendering->width) * 4;
  for (int y = 0; y < rendering->height; ++y) builder.add_row(y, rendering->rgba.data() + row * static_cast<std::size_t>(y), 4);
  result.width = drawing.width;
  result.height = drawing.height;
  result.box = builder.box();
  result.graphic = builder.finish();
  return result;
}

}  // namespace

const char* picture_magic(const std::uint8_t* data, std::size_t size) { return disk::picture_signature(data, size); }

const char* picture_kind(const std::uint8_t* data, std::size_t size) { return picture_magic(data, size); }

PictureGraphic decode_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings,
                              const PictureLimits&) {
  PictureGraphic result;
  const pelnor::web::Staged* picture = staged_for(data, size, result.problem);
  if (picture == nullptr) return result;
  if (svg_drawing(data, size)) return drawing_graphic(*picture, settings);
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
  if (svg_drawing(data, size)) {
    // A drawing is held as the browser rendered it for the print fit.
    const pelnor::web::Rendering* rendering = rendering_for(*picture, Fit::print);
    if (rendering == nullptr) {
      result.problem = kNotRendered;
      return result;
    }
    result.pixels = {static_cast<std::uint8_t*>(std::malloc(rendering->rgba.size())), std::free};
    if (result.pixels == nullptr) {
      result.problem = "is too large to hold in memory";
      return result;
    }
    std::memcpy(result.pixels.get(), rendering->rgba.data(), rendering->rgba.size());
    result.width = rendering->width;
    result.height = rendering->height;
    result.channels = 4;
    return result;
  }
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
