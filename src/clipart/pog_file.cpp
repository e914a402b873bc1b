#include "clipart/pog_file.hpp"

#include <algorithm>

namespace pelnor::clipart {

namespace {

std::string graphics_text(std::size_t first, std::size_t last) {
  if (first == last) return "graphic " + std::to_string(first) + " is";
  return "graphics " + std::to_string(first) + " to " + std::to_string(last) + " are";
}

}  // namespace

std::size_t pog_count(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::size_t>(bytes[kPogCountOffset] | (bytes[kPogCountOffset + 1] << 8));
}

bool is_pog(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < kPogHeaderSize + kGraphicRecordSize) return false;
  return bytes.size() == kPogHeaderSize + pog_count(bytes) * kGraphicRecordSize;
}

PogReading read_pog(const std::vector<std::uint8_t>& bytes) {
  PogReading reading;
  if (bytes.size() < kPogHeaderSize) {
    reading.problem = "is " + std::to_string(bytes.size()) + " bytes, shorter than the 10-byte header of a New Print Shop file";
    return reading;
  }
  reading.count = pog_count(bytes);
  const std::size_t whole = (bytes.size() - kPogHeaderSize) / kGraphicRecordSize;
  const std::size_t taken = std::min(whole, reading.count);
  reading.graphics.resize(taken);
  for (std::size_t k = 0; k < taken; ++k) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(kPogHeaderSize + k * kGraphicRecordSize);
    std::copy_n(start, kGraphicRecordSize, reading.graphics[k].begin());
  }
  if (taken < reading.count) {
    reading.problem = "a damaged New Print Shop file: its header counts " + std::to_string(reading.count) +
                      " graphics (" + std::to_string(kPogHeaderSize + reading.count * kGraphicRecordSize) +
                      " bytes), and the file is " + std::to_string(bytes.size()) + " bytes: " +
                      graphics_text(taken + 1, reading.count) + " missing or cut short";
    if (taken > 0) reading.problem += " (" + graphics_text(1, taken) + " whole)";
    return reading;
  }
  reading.extra = bytes.size() - kPogHeaderSize - taken * kGraphicRecordSize;
  return reading;
}

}  // namespace pelnor::clipart
