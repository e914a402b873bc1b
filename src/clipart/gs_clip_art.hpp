// Print Shop GS clip art (Apple IIgs): ProDOS files of type $F8, told apart
// by their auxiliary type. Monochrome ($C313) is one 572-byte graphic laid
// out as a library's record; colour ($C323) is three such planes, 1,716
// bytes, yellow, magenta and cyan, a set bit laying that ink down, so that
// the three combine as inks on paper do into eight colours. On a host a
// file keeps its type in its name, NAME#F8C313 (the type, then the
// auxiliary type, in hexadecimal), or in an AppleDouble file ._NAME beside
// it. The layout, with a worked example, is in FORMAT.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/records.hpp"

namespace pelnor::clipart {

inline constexpr std::uint8_t kGsClipArtType = 0xF8;
inline constexpr std::uint16_t kGsMonochromeAux = 0xC313;
inline constexpr std::uint16_t kGsColourAux = 0xC323;
inline constexpr std::size_t kGsMonochromeSize = kGraphicRecordSize;     // 572
inline constexpr std::size_t kGsColourSize = 3 * kGraphicRecordSize;     // 1716

enum class GsKind : std::uint8_t { monochrome, colour };

// The kind a file of this ProDOS type and auxiliary type and size is; none
// when it is no Print Shop GS clip art (or not of its kind's size).
std::optional<GsKind> gs_kind(std::uint8_t type, std::uint16_t aux, std::uint64_t size);

// The eight colours, by the inks laid down: bit 0 yellow, bit 1 magenta,
// bit 2 cyan. 0 is the paper, 7 black.
inline constexpr std::array<std::array<std::uint8_t, 3>, 8> kGsColours{{
    {0xFF, 0xFF, 0xFF},  // paper
    {0xFF, 0xFF, 0x00},  // yellow
    {0xFF, 0x00, 0xFF},  // magenta
    {0xFF, 0x00, 0x00},  // red: yellow and magenta
    {0x00, 0xFF, 0xFF},  // cyan
    {0x00, 0xFF, 0x00},  // green: yellow and cyan
    {0x00, 0x00, 0xFF},  // blue: magenta and cyan
    {0x00, 0x00, 0x00},  // black: all three
}};

// The colour (0 to 7) of pixel (x, y) of a colour graphic's 1,716 bytes.
int gs_colour_at(const std::uint8_t* planes, int x, int y);

// The colour graphic as RGB pixels, 88 x 52, rows top first.
std::vector<std::uint8_t> gs_colour_pixels(const std::uint8_t* planes);

// A host name's type suffix: "CLOWN#F8C313" gives CLOWN, $F8, $C313 (the
// hexadecimal digits in either case). None for a name without one.
struct TypedName {
  std::string name;
  std::uint8_t type = 0;
  std::uint16_t aux = 0;
};
std::optional<TypedName> typed_name(const std::string& host_name);

// The ProDOS type and auxiliary type an AppleDouble file's bytes keep: its
// ProDOS file information entry (id 11), else its Finder information
// (id 9) of type 'p', type byte, auxiliary type and creator 'pdos'. None
// when it is no AppleDouble file or keeps neither.
std::optional<std::pair<std::uint8_t, std::uint16_t>> apple_double_type(const std::vector<std::uint8_t>& bytes);

// The AppleDouble file's name for a file: "._CLOWN" for "CLOWN".
inline constexpr const char* kAppleDoublePrefix = "._";

}  // namespace pelnor::clipart
