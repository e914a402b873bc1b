// The run code of ".RAX" files, byte by byte:
//   00..BF  (not 11xxxxxx)  literal: one byte of its own value
//   C1..FF  (11nnnnnn)      count byte: the next byte, taken whole, n times (1..63)
//   C0      (11000000)      never a code byte: a count of 0, which decode_runs
//                           rejects; fine as the value after a count byte
// There is no length field and no end mark. Runs of 64 or more equal bytes
// are cut into runs of 63 from their start. A byte C0..FF is always coded
// as a pair, even alone. Worked codings: FORMAT.md beside this file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor {

inline constexpr std::uint8_t kCountTag = 0xC0;   // 11xxxxxx: a count byte
inline constexpr std::uint8_t kCountMask = 0x3F;  // xx111111: its count
inline constexpr int kLongestRun = 63;

// Where code bytes go: `capacity` bytes at `bytes`, `size` of them used.
struct CodeSink {
  std::uint8_t* bytes;
  std::size_t capacity;
  std::size_t size = 0;
};

// Writes one run of `count` (0..63) bytes of `value`: the number of bytes
// written (0, 1 or 2), or 0 when they do not fit (nothing is written then).
int write_run(std::uint8_t value, std::uint8_t count, CodeSink& sink);

// Codes `length` bytes: the number of code bytes written, or 0 when the code
// does not fit (what fitted stays). An empty buffer writes nothing. The code
// of n bytes takes at most 2 * n bytes.
int encode_runs(const std::uint8_t* data, std::size_t length, CodeSink& sink);

enum class DecodeStatus : std::uint8_t {
  ok,
  too_short,       // the code ran out before `expected` bytes were made
  too_long,        // the code makes more than `expected` bytes
  dangling_count,  // the code ends in a count byte with no value after it
  zero_count,      // a count byte C0 (a count of 0)
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::ok;
  std::size_t code_used = 0;  // code bytes read (all of them on success)
  std::size_t produced = 0;   // output bytes written
};

// Decodes the whole of `code` into exactly `expected` bytes at `out`. Never
// reads past `code_size` or writes past `expected`.
DecodeResult decode_runs(const std::uint8_t* code, std::size_t code_size, std::uint8_t* out,
                         std::size_t expected);

// A line of text for a status, such as "the code ends in a count byte".
const char* describe(DecodeStatus status);

}  // namespace pelnor
