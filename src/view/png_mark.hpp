// The mark every PNG pelnor-view writes carries: a tEXt chunk "Software" =
// "pelnor-view" right after the IHDR chunk. Header-only and free of the
// encoder, so that the other programs tell the pictures pelnor-view made
// (drawings of files they have already) from the user's own pictures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor::view {

inline constexpr const char* kSoftwareText = "pelnor-view";

inline constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where the mark lies: after the signature and IHDR (its length, type, 13
// bytes and CRC).
inline constexpr std::size_t kMarkAt = 8 + 12 + 13;

namespace mark_detail {

// The CRC-32 of PNG chunks (ISO 3309, as the PNG format gives it), bit by
// bit: computed once, at compile time.
constexpr std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return crc ^ 0xFFFFFFFFU;
}

inline constexpr std::size_t kKeywordSize = sizeof "Software";  // with its NUL, which ends the keyword
inline constexpr std::size_t kTextSize = std::char_traits<char>::length(kSoftwareText);
inline constexpr std::size_t kMarkData = kKeywordSize + kTextSize;
static_assert(kMarkData < 0x80, "the chunk's length is its last byte");

// The tEXt chunk: length, "tEXt", "Software", NUL, the text, CRC.
constexpr std::array<std::uint8_t, 12 + kMarkData> make_mark() {
  std::array<std::uint8_t, 12 + kMarkData> chunk{};
  chunk[3] = static_cast<std::uint8_t>(kMarkData);
  std::size_t at = 4;
  for (const char c : std::string_view("tEXtSoftware")) chunk[at++] = static_cast<std::uint8_t>(c);
  chunk[at++] = 0;
  for (std::size_t i = 0; i < kTextSize; ++i) chunk[at++] = static_cast<std::uint8_t>(kSoftwareText[i]);
  const std::uint32_t crc = crc32(chunk.data() + 4, 4 + kMarkData);
  for (int shift = 24; shift >= 0; shift -= 8) chunk[at++] = static_cast<std::uint8_t>(crc >> shift);
  return chunk;
}

}  // namespace mark_detail

inline constexpr std::array<std::uint8_t, 12 + mark_detail::kMarkData> kMark = mark_detail::make_mark();

// How many bytes from a file's start tell whether it carries the mark.
inline constexpr std::size_t kMarkedHeadSize = kMarkAt + kMark.size();

// Whether a file starting with these bytes is a PNG pelnor-view wrote: its
// signature, an IHDR chunk, then the mark.
constexpr bool has_viewer_mark(const std::uint8_t* head, std::size_t size) {
  constexpr std::array<std::uint8_t, 8> kIhdr{0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  return size >= kMarkedHeadSize && std::equal(kPngSignature.begin(), kPngSignature.end(), head) &&
         std::equal(kIhdr.begin(), kIhdr.end(), head + 8) && std::equal(kMark.begin(), kMark.end(), head + kMarkAt);
}

}  // namespace pelnor::view
