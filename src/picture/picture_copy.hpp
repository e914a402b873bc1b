// The picture copy file: the graphic's 572 record bytes as read, then the
// four-byte trailer FF FF FF FF; 576 bytes, named by the picture name.
#pragma once

#include <array>
#include <cstdint>

#include "io/fault.hpp"
#include "io/output_file.hpp"
#include "library/records.hpp"

namespace pelnor {

inline constexpr std::array<std::uint8_t, 4> kPictureCopyTrailer{0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr std::size_t kPictureCopySize = kGraphicRecordSize + kPictureCopyTrailer.size();  // 576

// Creates and writes the copy file. Fault::cannot_create when it cannot be
// created; Fault::cannot_write (and no file left) when it was not written whole.
Fault write_picture_copy(const OutputDirectory& dir, const char* picture_name,
                         const GraphicRecord& record);

}  // namespace pelnor
