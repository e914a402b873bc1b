// Binary II archives (.bny, .bqy; .bxy when the one file inside is a
// ShrinkIt archive): files one after another, each a 128-byte header (the
// signature 0A 47 4C, the ProDOS attributes, the name, ID byte 02 at offset
// 18, how many files follow) and its bytes padded to a multiple of 128.
// A file may be Squeezed (squeeze.hpp). BINARY2.md holds the layout.
//
// Every length is checked against the archive's size before it is used,
// the files counted by what the archive holds, and what is unsqueezed is
// capped as an archive's unpacking is (kMostFromArchive).
#pragma once

#include <span>

#include "archive/nufx_archive.hpp"

namespace pelnor::archive {

inline constexpr std::size_t kBinary2Header = 128;

bool is_binary2(std::span<const std::uint8_t> file);

// Its files, in the result an archive gives (`kind` "Binary II"); a .bxy's
// ShrinkIt archive is read whole in its place (`kind` "ShrinkIt").
NufxArchive read_binary2(std::span<const std::uint8_t> file);

}  // namespace pelnor::archive
