// The pictures a user may hand any of the programs (PNG, GIF, BMP, JPEG,
// binary PNM, WebP, TIFF; SVG drawings by their first element), told by
// their first bytes alone: pelnor-make decodes them,
// pelnor-disk names them when it is given one in place of an image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor::disk {

// "PNG", "GIF", "BMP", "JPEG", "PNM", "WebP", "TIFF" or "SVG" when the bytes begin as
// such a file does (its header unchecked); nullptr otherwise.
const char* picture_signature(const std::uint8_t* data, std::size_t size);

// Where a JPEG's markers begin: after its SOI marker, FF D8, which decoders
// also take after fill bytes FF (FF FF D8); 0 when there is none.
std::size_t jpeg_markers_at(const std::uint8_t* data, std::size_t size);

}  // namespace pelnor::disk
