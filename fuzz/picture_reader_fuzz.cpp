// Any bytes as a picture file: the reader either refuses them with a reason
// or gives pixels within the limits, never reading outside the bytes; and
// the graphic made from them has ink only inside the fit's box, --invert
// giving exactly its complement.
#include <cstdint>
#include <vector>

#include "fuzz_check.hpp"
#include "make/picture_graphic.hpp"
#include "make/picture_reader.hpp"

namespace {

using pelnor::make::Box;
using pelnor::make::Fit;
using pelnor::make::PictureSettings;

// Smaller than the program's, so that each input runs in milliseconds; the
// checks on the header are the same code at any limit.
constexpr pelnor::make::PictureLimits kLimits{512, 1u << 16, 64, 512u * 512u};

bool ink_at(const pelnor::GraphicRecord& record, int x, int y) {
  return (record[static_cast<std::size_t>(y * 11 + x / 8)] >> (7 - x % 8)) & 1;
}

void check_graphic(const pelnor::make::PixelView& view, Fit fit, std::uint8_t choice) {
  PictureSettings settings;
  settings.fit = fit;
  // Every mode, and for none a threshold given or picked from the picture.
  settings.dither = static_cast<pelnor::make::Dither>(choice % 5);
  settings.threshold = choice >= 128 ? pelnor::make::kPickedThreshold : choice;
  const pelnor::GraphicRecord plain = pelnor::make::make_graphic(view, settings);
  settings.invert = true;
  const pelnor::GraphicRecord inverted = pelnor::make::make_graphic(view, settings);
  const Box box = pelnor::make::fit_box(view.width, view.height, fit);
  FUZZ_CHECK(box.width >= 1 && box.height >= 1 && box.x >= 0 && box.y >= 0);
  FUZZ_CHECK(box.x + box.width <= 88 && box.y + box.height <= 52);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      const bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
      FUZZ_CHECK(inside || !ink_at(plain, x, y));
      FUZZ_CHECK(ink_at(plain, x, y) != ink_at(inverted, x, y));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);  // exact size: ASan sees any overread
  const char* kind = pelnor::make::picture_kind(bytes.data(), bytes.size());
  FUZZ_CHECK(kind == nullptr || pelnor::make::picture_magic(bytes.data(), bytes.size()) != nullptr);
  const pelnor::make::DecodedPicture picture = pelnor::make::decode_picture(bytes.data(), bytes.size(), kLimits);
  // Decoded a row at a time into a graphic, the same bytes are taken or refused alike.
  const pelnor::make::PictureGraphic graphic = pelnor::make::decode_graphic(bytes.data(), bytes.size(), {}, kLimits);
  FUZZ_CHECK(graphic.problem.empty() == picture.problem.empty());
  FUZZ_CHECK(picture.problem.empty() == (picture.pixels != nullptr));
  if (!picture.problem.empty()) return 0;
  FUZZ_CHECK(kind != nullptr);
  FUZZ_CHECK(picture.width >= 1 && picture.height >= 1);
  FUZZ_CHECK(static_cast<std::uint64_t>(picture.width) <= kLimits.side && static_cast<std::uint64_t>(picture.height) <= kLimits.side);
  FUZZ_CHECK(static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) <= kLimits.held_pixels);
  FUZZ_CHECK(picture.channels >= 1 && picture.channels <= 4);
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  for (const Fit fit : {Fit::print, Fit::screen, Fit::stretch}) check_graphic(picture.view(), fit, choice);
  return 0;
}
