#include "picture/run_code.hpp"

#include <algorithm>

namespace pelnor {

namespace {

bool needs_count_byte(std::uint8_t value) { return (value & kCountTag) == kCountTag; }

}  // namespace

int write_run(std::uint8_t value, std::uint8_t count, CodeSink& sink) {
  if (count == 0) return 0;
  const std::size_t room = sink.capacity - sink.size;
  if (count == 1 && !needs_count_byte(value)) {
    if (room < 1) return 0;
    sink.bytes[sink.size++] = value;
    return 1;
  }
  if (room < 2) return 0;
  sink.bytes[sink.size++] = static_cast<std::uint8_t>(kCountTag | count);
  sink.bytes[sink.size++] = value;
  return 2;
}

int encode_runs(const std::uint8_t* data, std::size_t length, CodeSink& sink) {
  if (length == 0) return 0;
  int total = 0;
  std::uint8_t previous = data[0];
  std::uint8_t run = 1;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t current = data[i];
    if (current == previous) {
      if (++run == kLongestRun) {
        const int written = write_run(previous, run, sink);
        if (written == 0) return 0;
        total += written;
        run = 0;
      }
    } else {
      if (run != 0) {
        const int written = write_run(previous, run, sink);
        if (written == 0) return 0;
        total += written;
      }
      previous = current;
      run = 1;
    }
  }
  if (run == 0) return total;
  const int written = write_run(previous, run, sink);
  return written == 0 ? 0 : total + written;
}

DecodeResult decode_runs(const std::uint8_t* code, std::size_t code_size, std::uint8_t* out,
                         std::size_t expected) {
  DecodeResult result;
  std::size_t& at = result.code_used;
  std::size_t& made = result.produced;
  while (at < code_size) {
    const std::uint8_t byte = code[at];
    std::size_t count = 1;
    std::uint8_t value = byte;
    if (needs_count_byte(byte)) {
      count = byte & kCountMask;
      if (count == 0) {
        result.status = DecodeStatus::zero_count;
        return result;
      }
      if (at + 1 >= code_size) {
        result.status = DecodeStatus::dangling_count;
        return result;
      }
      value = code[at + 1];
    }
    if (count > expected - made) {
      std::fill_n(out + made, expected - made, value);
      made = expected;
      result.status = DecodeStatus::too_long;
      return result;
    }
    std::fill_n(out + made, count, value);
    made += count;
    at += needs_count_byte(byte) ? 2 : 1;
  }
  if (made < expected) result.status = DecodeStatus::too_short;
  return result;
}

const char* describe(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::ok: return "the code is whole";
    case DecodeStatus::too_short: return "the code ends before the picture is complete";
    case DecodeStatus::too_long: return "the code holds more than the picture";
    case DecodeStatus::dangling_count: return "the code ends in a count byte";
    case DecodeStatus::zero_count: return "the code holds a count byte of 0 (C0)";
  }
  return "unknown";
}

}  // namespace pelnor
