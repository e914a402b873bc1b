#include "picture/picture_bitmap.hpp"

#include "library/ink_bits.hpp"
#include "picture/picture_name.hpp"

namespace pelnor {

namespace {

constexpr std::uint8_t kHiResBit7 = 0x80;  // 1xxxxxxx: no pixel, always set
constexpr std::uint8_t kPixelBits = 0x7F;  // x1111111: the seven pixels

}  // namespace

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

Fault write_picture_bitmap(OutputDirectory dir, const char* picture_name,
                           const GraphicRecord& record, PictureBitmap& bitmap,
                           FileName& file_name) {
  file_name = picture_file_name(picture_name, ".RAG");
  build_picture_bitmap(bitmap, record);
  return write_output_file(dir, file_name.data(), bitmap.data(), bitmap.size());
}

}  // namespace pelnor
