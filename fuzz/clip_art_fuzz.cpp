// Any bytes taken as a clip-art file of the family: the first byte says
// which reader (0 a .POG, 1 a .SHP, 2 an AppleDouble file's type, 3 a
// Print Shop GS colour graphic), the rest is the file. No reader reads
// outside the bytes (ASan sees any such read); what each gives is bounded
// by them: a .POG no more graphics than whole records follow its header, a
// .SHP graphics that tile the bytes read, each at least 1 x 1 and fitted
// into a graphic as a picture is; a file either read whole or damaged with
// the problem said.
#include <cstdint>
#include <vector>

#include "clipart/gs_clip_art.hpp"
#include "clipart/pog_file.hpp"
#include "clipart/shp_file.hpp"
#include "fuzz_check.hpp"
#include "make/clip_art_sources.hpp"

namespace {

namespace clipart = pelnor::clipart;

void check_pog(const std::vector<std::uint8_t>& file) {
  const clipart::PogReading reading = clipart::read_pog(file);
  if (file.size() < clipart::kPogHeaderSize) {
    FUZZ_CHECK(!reading.problem.empty() && reading.graphics.empty());
    return;
  }
  FUZZ_CHECK(reading.graphics.size() <= (file.size() - clipart::kPogHeaderSize) / pelnor::kGraphicRecordSize);
  FUZZ_CHECK(reading.problem.empty() == (reading.graphics.size() == reading.count));
  FUZZ_CHECK(clipart::is_pog(file) == (reading.problem.empty() && reading.extra == 0 && reading.count > 0));
}

void check_shp(const std::vector<std::uint8_t>& file) {
  const clipart::ShpReading reading = clipart::read_shp(file);
  std::size_t end = 0;
  for (const clipart::ShpGraphic& graphic : reading.graphics) {
    FUZZ_CHECK(graphic.width >= 1 && graphic.height >= 1);
    FUZZ_CHECK(graphic.rows.size() == static_cast<std::size_t>(graphic.row_bytes() * graphic.height));
    end += clipart::shp_segment_size(graphic.width, graphic.height);
  }
  FUZZ_CHECK(end == reading.end && end <= file.size());
  FUZZ_CHECK(reading.problem.empty() == (end == file.size() && !reading.graphics.empty()));
  if (reading.graphics.empty()) return;
  // One fitted as a picture (the first), so that the conversion sees every size.
  const clipart::ShpGraphic& first = reading.graphics.front();
  std::vector<std::uint8_t> grey;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) grey.push_back(first.ink(x, y) ? 0 : 255);
  }
  (void)pelnor::make::make_graphic({grey.data(), first.width, first.height, 1}, {});
}

void check_gs_colour(const std::vector<std::uint8_t>& file) {
  if (file.size() != clipart::kGsColourSize) return;
  for (int y = 0; y < pelnor::kGraphicHeight; ++y) {
    for (int x = 0; x < pelnor::kGraphicWidth; ++x) {
      const int colour = clipart::gs_colour_at(file.data(), x, y);
      FUZZ_CHECK(colour >= 0 && colour < 8);
    }
  }
  (void)pelnor::make::gs_graphic(clipart::GsKind::colour, file.data(), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> file(data + 1, data + size);
  switch (data[0] % 4) {
    case 0: check_pog(file); break;
    case 1: check_shp(file); break;
    case 2: (void)clipart::apple_double_type(file); break;
    default: check_gs_colour(file); break;
  }
  return 0;
}
