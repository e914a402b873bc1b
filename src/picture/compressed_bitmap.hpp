// The ".RAX" file: the PictureBitmap's width and height as plain bytes, then
// its 676 pixel bytes in the run code, row after row, runs carrying on
// across row ends. 24 to 1354 bytes; the code ends where the file ends.
#pragma once

#include "io/fault.hpp"
#include "io/file_name.hpp"
#include "io/output_file.hpp"
#include "library/records.hpp"
#include "picture/picture_bitmap.hpp"

namespace pelnor {

inline constexpr std::size_t kSmallestCompressedFile = 24;  // 2 + 11 pairs
inline constexpr std::size_t kLargestCompressedFile = 1354;  // 2 + 676 pairs

// The ".RAX" step: names the file (into `file_name`), builds the bitmap
// afresh and writes it coded through a buffered "wb" stream.
// Fault::cannot_create or Fault::cannot_write on failure; a file not
// written whole is removed.
Fault write_compressed_bitmap(OutputDirectory dir, const char* picture_name,
                              const GraphicRecord& record, PictureBitmap& bitmap,
                              FileName& file_name);

}  // namespace pelnor
