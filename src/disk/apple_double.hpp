// AppleDouble (version 2): how --extract keeps a forked file's resource fork
// and Finder information beside its data fork, in a file named `._NAME`.
// All its numbers are big-endian. A 26-byte header (magic 0x00051607,
// version 0x00020000, 16 zero bytes, the entry count), a 12-byte descriptor
// for each entry (id, offset from the file's start, length), then the
// entries: Finder information (id 9, 32 bytes) when the file has any, and
// the resource fork (id 2) last, running to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/bytes.hpp"
#include "fs/prodos/catalog.hpp"

namespace pelnor::disk {

inline constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
inline constexpr std::uint32_t kAppleDoubleVersion = 0x00020000;
inline constexpr std::size_t kAppleDoubleHeader = 4 + 4 + 16 + 2;  // magic, version, filler, count: 26
inline constexpr std::size_t kAppleDoubleDescriptor = 4 + 4 + 4;   // id, offset, length: 12
inline constexpr std::uint32_t kAppleDoubleResourceFork = 2;
inline constexpr std::uint32_t kAppleDoubleFinderInfo = 9;

// Everything of the `._NAME` file before the resource fork's bytes: the
// header, the descriptors and the Finder information when `finder` is given.
Bytes apple_double_head(std::uint32_t resource_length, const FinderInfo* finder);

}  // namespace pelnor::disk
