// The LZW/1 and LZW/2 thread formats of ShrinkIt: the data cut into 4K
// chunks, each run-length coded then LZW coded (9 to 12-bit codes, least
// significant bit first), each coding kept only when it made the chunk
// smaller. NUFX.md holds the layout.
//
// The reader never trusts a length it is given: it reads no byte past the
// `packed` span, a chunk that would give more than 4,096 bytes or whose codes
// run out before it is whole is damage, and it stops once `length` bytes (the
// thread's length, itself bounded by the caller) are out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelnor::archive {

inline constexpr std::size_t kChunk = 4096;

enum class LzwKind : std::uint8_t { lzw1, lzw2 };

struct Expanded {
  std::vector<std::uint8_t> bytes;  // `length` bytes when `problem` is empty
  std::string problem;              // why the thread could not be unpacked
};

Expanded unpack_lzw(LzwKind kind, std::span<const std::uint8_t> packed, std::size_t length);

}  // namespace pelnor::archive
