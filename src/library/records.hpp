// The two record layouts of a graphic library.
//
// A library is a data file (".DAT") of GraphicRecords and an optional name
// file (".NAM") of NameRecords, paired by position. Neither file has a
// header, a count or a checksum: any 572 bytes are a graphic and any 16
// bytes are a name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelnor {

// One graphic: 88 x 52 pixels, 52 rows of 11 bytes, the top row first and
// the leftmost pixel of each byte in bit 7. A set bit is ink.
inline constexpr int kGraphicWidth = 88;
inline constexpr int kGraphicHeight = 52;
inline constexpr int kGraphicRowBytes = 11;  // 88 pixels / 8 per byte
inline constexpr std::size_t kGraphicRecordSize = kGraphicHeight * kGraphicRowBytes;  // 572
using GraphicRecord = std::array<std::uint8_t, kGraphicRecordSize>;

// The masks by which a record byte's pixels are visited, leftmost first.
// The hi-res packing takes a row's pixels in bulk instead (sheet/hires_bytes.hpp);
// the masks state the pixel order one pixel at a time, as the viewer reads it.
inline constexpr std::array<std::uint8_t, 8> bit_masks{0x80, 0x40, 0x20, 0x10,
                                                       0x08, 0x04, 0x02, 0x01};

// One name: bytes 0 to 14 hold the characters, byte 15 never belongs to the
// name. It is read into a 17-byte buffer whose bytes 15 and 16 are NUL after
// every whole read, so the buffer always holds a string of at most 15
// characters.
inline constexpr std::size_t kNameRecordSize = 16;
inline constexpr std::size_t kNameBufferSize = 17;  // the record and a spare NUL
using NameBuffer = std::array<std::uint8_t, kNameBufferSize>;

}  // namespace pelnor
