#include "clipart/shp_file.hpp"

namespace pelnor::clipart {

namespace {

std::string whole_text(std::size_t whole) {
  if (whole == 0) return "no graphic before it is whole";
  if (whole == 1) return "graphic 1 is whole";
  return "graphics 1 to " + std::to_string(whole) + " are whole";
}

// Why the graphic at `at` cannot be read; empty when it can.
std::string segment_problem(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::size_t left = bytes.size() - at;
  if (left < kShpHeaderSize) return "its header is cut short (" + std::to_string(left) + " of 4 bytes)";
  if (bytes[at] != kShpMark) return "it does not begin with 0B";
  const int height = bytes[at + 1];
  const int width = bytes[at + 2];
  if (height == 0 || width == 0) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels: a graphic has none";
  }
  const std::size_t size = shp_segment_size(width, height);
  if (size > left) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" + std::to_string(size) +
           " bytes), and the file has " + std::to_string(left) + " left";
  }
  return {};
}

}  // namespace

std::size_t shp_segment_size(int width, int height) {
  return kShpHeaderSize + static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(height) +
         kShpTrailerSize;
}

ShpReading read_shp(const std::vector<std::uint8_t>& bytes) {
  ShpReading reading;
  while (reading.end < bytes.size()) {
    const std::string problem = segment_problem(bytes, reading.end);
    if (!problem.empty()) {
      reading.problem = "a damaged PrintMaster file: graphic " + std::to_string(reading.graphics.size() + 1) +
                        " at byte " + std::to_string(reading.end) + ": " + problem + "; " +
                        whole_text(reading.graphics.size());
      return reading;
    }
    ShpGraphic graphic;
    graphic.height = bytes[reading.end + 1];
    graphic.width = bytes[reading.end + 2];
    const auto rows = bytes.begin() + static_cast<std::ptrdiff_t>(reading.end + kShpHeaderSize);
    graphic.rows.assign(rows, rows + static_cast<std::ptrdiff_t>(graphic.row_bytes() * graphic.height));
    reading.end += shp_segment_size(graphic.width, graphic.height);
    reading.graphics.push_back(std::move(graphic));
  }
  if (reading.graphics.empty()) reading.problem = "an empty PrintMaster file: it holds no graphic";
  return reading;
}

bool is_shp(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || bytes.front() != kShpMark) return false;
  return read_shp(bytes).problem.empty();
}

}  // namespace pelnor::clipart
