// A picture SOURCE: one graphic, named after the file's stem or --name.
#include "make/sources.hpp"

namespace pelnor::make {

namespace {

// The fit's word in the summary line; the empty string after the switch is returned only for a
// value outside the three named fits.
const char* fit_text(Fit fit) {
  switch (fit) {
    case Fit::print: return "print";
    case Fit::screen: return "screen";
    case Fit::stretch: return "stretch";
  }
  return "";
}

// Written as "width x height at (x, y)", e.g. a box 40 wide and 30 high at 4, 0 reads "40 x 30 at
// (4, 0)".
std::string box_text(const Box& box) {
  return std::to_string(box.width) + " x " + std::to_string(box.height) + " at (" + std::to_string(box.x) + ", " +
         std::to_string(box.y) + ")";
}

}  // namespace

SourceOutcome read_picture(const std::string& argument, const std::vector<std::uint8_t>& bytes,
                           const SourceSettings& settings) {
  SourceOutcome outcome;
  // Told from the first bytes alone, so it may be nullptr; it is then shown as an empty kind.
  const char* kind = picture_magic(bytes.data(), bytes.size());
  const PictureGraphic picture = decode_graphic(bytes.data(), bytes.size(), settings.picture, settings.limits);
  // A decoding problem gives one failure, named by the argument, and no graphic, leaving pictures
  // at 0.
  if (!picture.problem.empty()) {
    outcome.failures.push_back({argument, picture.problem});
    return outcome;
  }
  const std::string name = settings.picture_name.value_or(stem_of(argument));
  outcome.graphics.push_back({picture.graphic, name});
  outcome.pictures = 1;
  const Box box = picture.box;
  // A picture of exactly the graphic's size names no fit or box in the summary.
  const bool exact = picture.width == kGraphicWidth && picture.height == kGraphicHeight;
  outcome.found = std::string(kind != nullptr ? kind : "") + " picture, " + std::to_string(picture.width) + " x " +
                  std::to_string(picture.height) + ", " +
                  (exact ? std::string("taken pixel for pixel") : std::string("fit ") + fit_text(settings.picture.fit) + ": " + box_text(box)) +
                  ", 1 graphic";
  return outcome;
}

}  // namespace pelnor::make
