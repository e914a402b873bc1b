// A PrintMaster SOURCE: the graphics of a .SHP in file order, named from
// the .SDR beside it. A graphic of 88 x 52 is taken bit for bit; one of
// another size is drawn as a picture of that size (ink black on white) and
// fitted and dithered as any picture is.
#include <algorithm>

#include "clipart/shp_file.hpp"
#include "make/clip_art_sources.hpp"
#include "make/sources.hpp"

namespace pelnor::make {

namespace {

constexpr std::uint8_t kInk = 0x00;
constexpr std::uint8_t kPaper = 0xFF;

GraphicRecord exact_record(const clipart::ShpGraphic& graphic) {
  GraphicRecord record{};
  std::copy(graphic.rows.begin(), graphic.rows.end(), record.begin());
  return record;
}

GraphicRecord fitted_record(const clipart::ShpGraphic& graphic, const PictureSettings& settings) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(graphic.width) * static_cast<std::size_t>(graphic.height));
  for (int y = 0; y < graphic.height; ++y) {
    for (int x = 0; x < graphic.width; ++x) {
      grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(graphic.width) + static_cast<std::size_t>(x)] =
          graphic.ink(x, y) ? kInk : kPaper;
    }
  }
  return make_graphic(PixelView{grey.data(), graphic.width, graphic.height, 1}, settings);
}

std::string count_text(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

SourceOutcome read_shp_source(const std::string& argument, const std::vector<std::uint8_t>& bytes,
                              const SourceSettings& settings) {
  SourceOutcome outcome;
  const clipart::ShpReading reading = clipart::read_shp(bytes);
  if (!reading.problem.empty()) {
    outcome.failures.push_back({argument, reading.problem});
    return outcome;
  }
  std::size_t fitted = 0;
  for (const clipart::ShpGraphic& graphic : reading.graphics) {
    const bool exact = graphic.width == kGraphicWidth && graphic.height == kGraphicHeight;
    if (!exact) ++fitted;
    outcome.graphics.push_back({exact ? exact_record(graphic) : fitted_record(graphic, settings.picture), {}});
  }
  std::size_t named = 0;
  if (!read_names_beside(name_file_beside(argument, ".SDR", ".sdr"), outcome.graphics, outcome, named)) return outcome;
  outcome.found = "PrintMaster file, " + count_text(outcome.graphics.size(), "graphic", "graphics") + " (" +
                  std::to_string(named) + " named";
  if (fitted > 0) outcome.found += "; " + count_text(fitted, "graphic", "graphics") + " of another size than 88 x 52 fitted";
  outcome.found += ")";
  return outcome;
}

}  // namespace pelnor::make
