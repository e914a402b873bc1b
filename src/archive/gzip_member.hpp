// gzip files (RFC 1952): one or more members, each a header, a deflate
// stream and a trailer of CRC-32 and length, their outputs joined (as
// gzip -d joins them). Every member's CRC and ISIZE is checked; a file
// that fails anywhere gives nothing, since what follows a bad member is no
// longer the file's own bytes in their place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "io/bytes.hpp"

namespace pelnor::archive {

using disk::Bytes;

// Starts 1F 8B (the gzip signature).
bool is_gzip(std::span<const std::uint8_t> file);

struct Gunzipped {
  Bytes bytes;
  std::string problem;  // non-empty: nothing was unpacked, and why
};

// Unpacks every member, refusing the file as soon as the output would pass
// `limit` bytes ("limit_text" words it, "the largest image").
Gunzipped gunzip(std::span<const std::uint8_t> file, std::uint64_t limit, const std::string& limit_text);

}  // namespace pelnor::archive
