// New Print Shop graphic files (.POG): a 10-byte header whose bytes 8 and 9
// (little-endian) count the graphics, then that many 572-byte records laid
// out as a library's. Its names are a .PNM file beside it, 16-byte records
// as a library's .NAM. The layout, with a worked example, is in FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/records.hpp"

namespace pelnor::clipart {

inline constexpr std::size_t kPogHeaderSize = 10;
inline constexpr std::size_t kPogCountOffset = 8;

// The count the header gives (bytes 8 and 9); the file must hold the header.
std::size_t pog_count(const std::vector<std::uint8_t>& bytes);

// Whether the bytes are a whole .POG file: a header and exactly the
// records it counts (at least one), so that no other file is taken for one.
bool is_pog(const std::vector<std::uint8_t>& bytes);

struct PogReading {
  std::vector<GraphicRecord> graphics;  // every whole record the header counts
  std::size_t count = 0;                // the header's count
  std::size_t extra = 0;                // bytes after the last counted record, left out
  std::string problem;                  // non-empty: the file is damaged (what is lost)
};

// The graphics of a file taken as a .POG (by its content, or by its name):
// a file shorter than its header, or than the records its header counts,
// is damaged, and the problem names the graphics it lacks.
PogReading read_pog(const std::vector<std::uint8_t>& bytes);

}  // namespace pelnor::clipart
