// The archives files and disks come in, told by their first bytes: ShrinkIt
// (nufx_archive.hpp) and Binary II (binary2_archive.hpp), read into the one
// result both give.
#pragma once

#include <span>

#include "archive/binary2_archive.hpp"
#include "archive/nufx_archive.hpp"

namespace pelnor::archive {

inline bool is_archive(std::span<const std::uint8_t> file) { return is_nufx(file) || is_binary2(file); }

inline NufxArchive read_archive(std::span<const std::uint8_t> file) {
  return is_nufx(file) ? read_nufx(file) : read_binary2(file);
}

}  // namespace pelnor::archive
