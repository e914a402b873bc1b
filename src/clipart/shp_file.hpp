// PrintMaster graphic files (.SHP): graphics one after another, each a
// 4-byte header (the byte 0B, the height in rows, the width in pixels, a
// byte no reader needs), the rows top first (each a whole number of bytes,
// the leftmost pixel in bit 7, a set bit ink), and one byte after them.
// Its names are a .SDR file beside it, 16-byte records as a library's .NAM.
// The layout, with a worked example, is in FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelnor::clipart {

inline constexpr std::uint8_t kShpMark = 0x0B;
inline constexpr std::size_t kShpHeaderSize = 4;
inline constexpr std::size_t kShpTrailerSize = 1;

struct ShpGraphic {
  int width = 0;   // pixels, 1 to 255
  int height = 0;  // rows, 1 to 255
  std::vector<std::uint8_t> rows;  // height rows of row_bytes() bytes

  int row_bytes() const { return (width + 7) / 8; }
  bool ink(int x, int y) const {
    return (rows[static_cast<std::size_t>(y) * row_bytes() + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
  }
};

// The bytes a graphic of this height and width takes, header and trailer too.
std::size_t shp_segment_size(int width, int height);

struct ShpReading {
  std::vector<ShpGraphic> graphics;  // every whole graphic before any damage
  std::size_t end = 0;               // where the last whole graphic ends
  std::string problem;               // non-empty: the file is damaged at `end` (what is lost)
};

// The graphics of a file taken as a .SHP (by its content or its name): read
// one after another to the end; a graphic that does not begin with 0B, of
// height or width 0, or longer than what is left of the file is damage.
ShpReading read_shp(const std::vector<std::uint8_t>& bytes);

// Whether the bytes are a whole .SHP file: at least one graphic, and whole
// graphics to the very end.
bool is_shp(const std::vector<std::uint8_t>& bytes);

}  // namespace pelnor::clipart
