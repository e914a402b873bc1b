#include "picture/picture_bitmap.hpp"

#include <algorithm>

#include "picture/picture_name.hpp"

namespace pelnor {

namespace {

constexpr std::uint8_t kHiResBit7 = 0x80;    // 1xxxxxxx: no pixel, always set
constexpr std::uint8_t kPixelBits = 0x7F;    // x1111111: the seven pixels
constexpr int kPixelsPerByte = 7;

}  // namespace

void build_picture_bitmap(PictureBitmap& bitmap, const GraphicRecord& record) {
  bitmap[0] = kBitmapWidth;
  bitmap[1] = kBitmapHeight;
  std::uint8_t* const pixels = bitmap.data() + kBitmapHeaderSize;
  std::fill_n(pixels, kBitmapPixelBytes, kHiResBit7);
  std::size_t source = 0;
  for (int row = 0; row < kBitmapHeight; ++row) {
    std::uint8_t* const line = pixels + row * kBitmapWidth;
    int x = 0;
    for (int byte = 0; byte < kGraphicRowBytes; ++byte) {
      const std::uint8_t ink = record[source++];
      for (const std::uint8_t mask : bit_masks) {
        if ((ink & mask) != 0) {
          line[x / kPixelsPerByte] |= static_cast<std::uint8_t>(1U << (x % kPixelsPerByte));
        }
        ++x;
      }
    }
  }
  // Ink was gathered as 1 bits; turn it dark and the ground (with the
  // three spare pixels of each row) lit.
  for (std::size_t i = 0; i < kBitmapPixelBytes; ++i) pixels[i] ^= kPixelBits;
}

Fault write_picture_bitmap(OutputDirectory dir, const char* picture_name,
                           const GraphicRecord& record, PictureBitmap& bitmap,
                           FileName& file_name) {
  file_name = picture_file_name(picture_name, ".RAG");
  build_picture_bitmap(bitmap, record);
  return write_output_file(dir, file_name.data(), bitmap.data(), bitmap.size());
}

}  // namespace pelnor
