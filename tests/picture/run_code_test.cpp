/*
 * Checks the run code. encode_runs writes data into a CodeSink as runs, each either a bare byte
 * below 0xC0 or a count byte 0xC0 + n (n from 1 to 63) followed by the value. It returns the bytes
 * written, or 0 once a run does not fit. decode_runs reverses the code into a buffer of an
 * expected size and reports how it ended, and write_run writes a single run.
 */
#include "picture/run_code.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "picture/picture_bitmap.hpp"
#include "support/graphics.hpp"

namespace pelnor {
namespace {

using testing::Bytes;

struct Coded {
  Bytes bytes;
  int result;
};

// Codes into a buffer of `capacity` bytes (twice the data: always enough).
Coded encode(const Bytes& data, std::size_t capacity = static_cast<std::size_t>(-1)) {
  // The largest size_t means no capacity was given. Twice the data always fits, since each byte
  // costs at most a count byte and itself.
  if (capacity == static_cast<std::size_t>(-1)) capacity = 2 * data.size();
  Bytes buffer(capacity + 16, 0xAA);  // bytes past the capacity must stay untouched
  CodeSink sink{buffer.data(), capacity};
  Coded coded;
  coded.result = encode_runs(data.data(), data.size(), sink);
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end(),
                          [](std::uint8_t b) { return b == 0xAA; }));
  coded.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(sink.size));
  return coded;
}

Bytes repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
Bytes then(Bytes a, std::uint8_t b) {
  a.push_back(b);
  return a;
}

TEST(EncodeRuns, GivesTheKnownCodings) {
  struct Case { const char* what; Bytes data; Bytes code; };
  Bytes blank_code;
  for (int i = 0; i < 10; ++i) blank_code.insert(blank_code.end(), {0xFF, 0xFF});
  blank_code.insert(blank_code.end(), {0xEE, 0xFF});
  // 0xC0 and above cannot stand bare, so a single 0xC5 becomes 0xC1 0xC5. Runs split after 63, so
  // 64 × 0x80 ends in a bare 0x80 but 64 × 0xFF ends in 0xC1 0xFF.
  const Case cases[] = {
      {"one literal", {0x85}, {0x85}},
      {"one high byte", {0xC5}, {0xC1, 0xC5}},
      {"two literals", {0x80, 0x81}, {0x80, 0x81}},
      {"a pair", {0x80, 0x80}, {0xC2, 0x80}},
      {"C0 as a value", {0x80, 0xC0, 0x80}, {0x80, 0xC1, 0xC0, 0x80}},
      {"13 FF", repeat(13, 0xFF), {0xCD, 0xFF}},
      {"62 80", repeat(62, 0x80), {0xFE, 0x80}},
      {"63 80", repeat(63, 0x80), {0xFF, 0x80}},
      {"64 80", repeat(64, 0x80), {0xFF, 0x80, 0x80}},
      {"63 80 then 81", then(repeat(63, 0x80), 0x81), {0xFF, 0x80, 0x81}},
      {"63 FF", repeat(63, 0xFF), {0xFF, 0xFF}},
      {"64 FF", repeat(64, 0xFF), {0xFF, 0xFF, 0xC1, 0xFF}},
      {"65 FF", repeat(65, 0xFF), {0xFF, 0xFF, 0xC2, 0xFF}},
      {"126 FF", repeat(126, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF}},
      {"127 FF", repeat(127, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xC1, 0xFF}},
      {"676 FF", repeat(kBitmapPixelBytes, 0xFF), blank_code},
  };
  for (const Case& c : cases) {
    const Coded coded = encode(c.data);
    EXPECT_EQ(coded.bytes, c.code) << c.what;
    EXPECT_EQ(coded.result, static_cast<int>(c.code.size())) << c.what;
  }
}

TEST(EncodeRuns, StopsAtTheFirstRunThatDoesNotFitAndGivesZero) {
  struct Case { const char* what; Bytes data; std::size_t capacity; Bytes kept; int result; };
  // With room 3, 0x80 and 0x81 take two bytes and 0xC5 would need two more, so the coder keeps
  // those two and returns 0.
  const Case cases[] = {
      {"a pair with one byte of room", {0x80, 0x81, 0xC5, 0x82}, 3, {0x80, 0x81}, 0},
      {"exactly enough", {0x80, 0x81, 0xC5}, 4, {0x80, 0x81, 0xC1, 0xC5}, 4},
      {"no room", {0x80}, 0, {}, 0},
      {"the largest code", Bytes(5, 0xC0), 10, {0xC5, 0xC0}, 2},
  };
  for (const Case& c : cases) {
    const Coded coded = encode(c.data, c.capacity);
    EXPECT_EQ(coded.bytes, c.kept) << c.what;
    EXPECT_EQ(coded.result, c.result) << c.what;
  }
}

TEST(WriteRun, WritesNothingForCountZeroAndNothingWhenItDoesNotFit) {
  std::array<std::uint8_t, 3> bytes{};
  // Only 2 of the 3 bytes are given to the sink, and the zero left in the third shows nothing is
  // written past the capacity.
  CodeSink sink{bytes.data(), 2};
  EXPECT_EQ(write_run(0x85, 0, sink), 0);
  EXPECT_EQ(write_run(0x85, 1, sink), 1);
  EXPECT_EQ(write_run(0xC5, 1, sink), 0);  // a pair with one byte of room
  EXPECT_EQ(write_run(0x86, 1, sink), 1);
  EXPECT_EQ(write_run(0x87, 1, sink), 0);  // full
  EXPECT_EQ(sink.size, 2U);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0x85, 0x86, 0}));
}

Bytes decode(const Bytes& code, std::size_t expected, DecodeStatus& status) {
  Bytes out(expected, 0);
  const DecodeResult result = decode_runs(code.data(), code.size(), out.data(), expected);
  status = result.status;
  out.resize(result.produced);
  return out;
}

TEST(DecodeRuns, RejectsDamagedStreams) {
  struct Case { const char* what; Bytes code; std::size_t expected; DecodeStatus status; };
  // 0xC3 0xFF gives three 0xFF and 0x85 gives the fourth byte. Output short of the expected size
  // is too_short, and output past it is too_long.
  const Case cases[] = {
      {"whole", {0xC3, 0xFF, 0x85}, 4, DecodeStatus::ok},
      {"cut short", {0xC3, 0xFF}, 4, DecodeStatus::too_short},
      {"empty", {}, 1, DecodeStatus::too_short},
      {"ends in a count byte", {0x85, 0xC3}, 4, DecodeStatus::dangling_count},
      {"count byte C0", {0xC0, 0x85, 0x85}, 1, DecodeStatus::zero_count},
      {"a run too long", {0xC5, 0x80}, 4, DecodeStatus::too_long},
      {"bytes after the end", {0x80, 0x80, 0x80}, 2, DecodeStatus::too_long},
      {"C0 as a value", {0xC2, 0xC0}, 2, DecodeStatus::ok},
  };
  for (const Case& c : cases) {
    DecodeStatus status;
    const Bytes out = decode(c.code, c.expected, status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_LE(out.size(), c.expected) << c.what;
  }
}

TEST(DecodeRuns, GivesBackWhatWasEncoded) {
  std::mt19937 rng(2026);
  for (int trial = 0; trial < 500; ++trial) {
    Bytes data(1 + rng() % 800);
    // Style 1 draws only 0xC0 and 0xC1, and style 2 draws any byte from 0xC0 up, so no byte in
    // those styles can go bare. Every fifth trial also starts with a long 0xFF run.
    const int style = trial % 3;
    for (auto& b : data) {
      b = style == 0 ? static_cast<std::uint8_t>(rng())
                     : static_cast<std::uint8_t>(0xC0 + rng() % (style == 1 ? 2 : 64));
    }
    if (trial % 5 == 0) std::fill(data.begin(), data.begin() + data.size() / 2, 0xFF);
    const Coded coded = encode(data);
    ASSERT_EQ(coded.result, static_cast<int>(coded.bytes.size()));
    ASSERT_EQ(coded.bytes, testing::model_run_code(data)) << "trial " << trial;
    ASSERT_LE(coded.bytes.size(), 2 * data.size());
    // Each two-byte run covers at most 63 bytes, less one for a possible bare byte. For example,
    // 64 × 0x80 codes as 0xFF 0x80 0x80, which is 3 = 2 × 2 − 1.
    ASSERT_GE(coded.bytes.size(), 2 * ((data.size() + 62) / 63) - 1);
    DecodeStatus status;
    ASSERT_EQ(decode(coded.bytes, data.size(), status), data) << "trial " << trial;
    ASSERT_EQ(status, DecodeStatus::ok);
  }
}

TEST(DecodeRuns, RoundTripsTheBitmapsOfGeneratedGraphics) {
  const auto graphics = testing::random_library(300, 99);
  for (std::size_t n = 0; n < graphics.size(); ++n) {
    const Bytes bitmap = testing::model_bitmap(graphics[n]);
    const Bytes pixels(bitmap.begin() + 2, bitmap.end());
    const Coded coded = encode(pixels);
    // 22 is the length of the blank bitmap's code, eleven two-byte runs, and 1352 is twice the 676
    // pixel bytes.
    ASSERT_GE(coded.bytes.size(), 22U);
    ASSERT_LE(coded.bytes.size(), 1352U);
    DecodeStatus status;
    ASSERT_EQ(decode(coded.bytes, pixels.size(), status), pixels) << "graphic " << n;
    ASSERT_EQ(status, DecodeStatus::ok);
  }
}

}  // namespace
}  // namespace pelnor
