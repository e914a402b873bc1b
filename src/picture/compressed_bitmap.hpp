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

// The bounds of a ".RAX" file: 676 equal bytes take 11 pairs (10 runs of 63
// and one of 46); 676 bytes that all need a count byte take 676 pairs.
inline constexpr std::size_t kSmallestCompressedFile = kBitmapHeaderSize + 2 * 11;  // 24
inline constexpr std::size_t kLargestCompressedFile = kBitmapHeaderSize + 2 * kBitmapPixelBytes;  // 1354

// The ".RAX" step: names the file, builds the bitmap afresh, codes it into
// one buffer and writes that whole. Fault::cannot_create or
// Fault::cannot_write on failure; a file not written whole is removed.
FileOutcome write_compressed_bitmap(const OutputDirectory& dir, const char* picture_name,
                                    const GraphicRecord& record, PictureBitmap& bitmap);

}  // namespace pelnor
