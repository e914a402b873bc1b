#include "sheet/screen_image.hpp"

#include <cstring>

#include "sheet/hires_bytes.hpp"

namespace pelnor {

namespace {

constexpr int kSlotBytes = 13;  // 88 pixels over 7-pixel bytes, rounded up

// ORs sizeof(Word) bytes of `source` into `target` as one word: thirteen
// byte-sized read-modify-writes in a row stall on store forwarding.
template <typename Word>
void or_in(std::uint8_t* target, const std::uint8_t* source) {
  Word a;
  Word b;
  std::memcpy(&a, target, sizeof a);
  std::memcpy(&b, source, sizeof b);
  a |= b;
  std::memcpy(target, &a, sizeof a);
}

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
  // The slot starts on a byte boundary, so each screen byte of the slot
  // takes seven graphic pixels whole: lit where they have no ink.
  const int first_column = corner.x / kPixelsPerScreenByte;
  for (int row = 0; row < kGraphicHeight; ++row) {
    std::uint8_t* const line = screen.data() + row_offsets[corner.y + row] + first_column;
    // Lit where there is no ink, within the 88 pixels only: 88..90 stay dark.
    const RowBits lit = unset_row_pixels(row_ink_bits(record, row));
    std::array<std::uint8_t, kSlotBytes> bytes;
    for (int group = 0; group < kSlotBytes; ++group) bytes[group] = seven_pixels(lit, group);
    or_in<std::uint64_t>(line, bytes.data());          // bytes 0..7
    or_in<std::uint32_t>(line + 8, bytes.data() + 8);  // bytes 8..11
    line[12] |= bytes[12];
  }
}

}  // namespace pelnor
