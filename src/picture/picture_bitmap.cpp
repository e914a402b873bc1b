#include "picture/picture_bitmap.hpp"

#include "sheet/hires_bytes.hpp"
#include "picture/picture_name.hpp"

namespace pelnor {

void build_picture_bitmap(PictureBitmap& bitmap, const GraphicRecord& record) {
  bitmap[0] = kBitmapWidth;
  bitmap[1] = kBitmapHeight;
  std::uint8_t* pixels = bitmap.data() + kBitmapHeaderSize;
  for (int row = 0; row < kBitmapHeight; ++row) {
    // Ink dark, the ground lit; pixels 88..90 have no ink and come out lit.
    const RowBits ink = row_ink_bits(record, row);
    for (int group = 0; group < kBitmapWidth; ++group) {
      *pixels++ = static_cast<std::uint8_t>(kHiResBit7 | (~seven_pixels(ink, group) & kPixelBits));
    }
  }
}

FileOutcome write_picture_bitmap(const OutputDirectory& dir, const char* picture_name,
                                 const GraphicRecord& record, PictureBitmap& bitmap) {
  FileOutcome outcome;
  outcome.name = picture_file_name(picture_name, ".RAG");
  build_picture_bitmap(bitmap, record);
  outcome.fault = write_output_file(dir, outcome.name.data(), bitmap.data(), bitmap.size());
  return outcome;
}

}  // namespace pelnor
