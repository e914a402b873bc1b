#include "sheet/screen_image.hpp"

namespace pelnor {

namespace {

int valid_slot(int slot) { return (slot < 0 || slot >= kSlotCount) ? 0 : slot; }
int valid_pixel(int pixel) { return (pixel < 0 || pixel >= kGraphicWidth) ? 0 : pixel; }

int screen_x(int pixel, int slot) {
  return slot_positions[valid_slot(slot)].x + valid_pixel(pixel);
}

}  // namespace

void clear_screen(ScreenImage& screen) {
  screen.fill(0);
  for (const int offset : row_offsets) {
    for (int column = 0; column < kScreenRowBytes; ++column) screen[offset + column] = kHiResBit7;
  }
}

int pixel_byte_column(int pixel, int slot) {
  return screen_x(pixel, slot) / kPixelsPerScreenByte;
}

int pixel_bit(int pixel, int slot) { return screen_x(pixel, slot) % kPixelsPerScreenByte; }

void place_graphic(ScreenImage& screen, const GraphicRecord& record, int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  if (slot == 0) clear_screen(screen);
  const SlotPosition corner = slot_positions[slot];
  std::size_t source = 0;
  for (int row = 0; row < kGraphicHeight; ++row) {
    std::uint8_t* line = screen.data() + row_offsets[corner.y + row];
    // The slot starts on a byte boundary, so the pixel's byte and bit
    // simply advance one pixel at a time along the row.
    int column = corner.x / kPixelsPerScreenByte;
    int bit = 0;
    for (int byte = 0; byte < kGraphicRowBytes; ++byte) {
      const std::uint8_t ink = record[source++];
      for (const std::uint8_t mask : bit_masks) {
        if ((ink & mask) == 0) line[column] |= static_cast<std::uint8_t>(1U << bit);
        if (++bit == kPixelsPerScreenByte) {
          bit = 0;
          ++column;
        }
      }
    }
  }
}

}  // namespace pelnor
