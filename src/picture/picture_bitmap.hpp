// The PictureBitmap, and the ".RAG" file that is its 678 bytes exactly:
//   byte 0      width:  13 (0x0D), bytes per row
//   byte 1      height: 52 (0x34), rows
//   bytes 2..   52 rows of 13 hi-res bytes, the top row first
// Each pixel byte holds seven pixels, the leftmost in bit 0, and has bit 7
// set; a set bit is lit. Ink is dark; pixels 88..90 of a row, past the
// graphic, are lit like the ground.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/fault.hpp"
#include "io/file_name.hpp"
#include "io/output_file.hpp"
#include "library/records.hpp"

namespace pelnor {

inline constexpr std::uint8_t kBitmapWidth = 13;   // 91 pixels / 7 per byte
inline constexpr std::uint8_t kBitmapHeight = 52;
inline constexpr std::size_t kBitmapHeaderSize = 2;
inline constexpr std::size_t kBitmapPixelBytes = kBitmapWidth * kBitmapHeight;  // 676
inline constexpr std::size_t kPictureBitmapSize = kBitmapHeaderSize + kBitmapPixelBytes;  // 678
using PictureBitmap = std::array<std::uint8_t, kPictureBitmapSize>;

// Overwrites all 678 bytes of the bitmap from the record.
void build_picture_bitmap(PictureBitmap& bitmap, const GraphicRecord& record);

// The ".RAG" step: names the file, builds the bitmap and writes it.
// Fault::cannot_create or Fault::cannot_write on failure; a file not written
// whole is removed.
FileOutcome write_picture_bitmap(const OutputDirectory& dir, const char* picture_name,
                                 const GraphicRecord& record, PictureBitmap& bitmap);

}  // namespace pelnor
