// The tests' own writer of gzip files and ZIP archives, over zlib's
// deflate (the program only inflates), with the offsets of each header so
// that a test can damage one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelnor::testing {

using ArchiveBytes = std::vector<std::uint8_t>;

ArchiveBytes deflate_raw(const ArchiveBytes& bytes);

// `members` gzip members, the bytes split evenly between them.
ArchiveBytes make_gzip(const ArchiveBytes& bytes, std::size_t members = 1);

struct ZipItem {
  std::string name;
  ArchiveBytes bytes;
  bool deflated = true;
};

struct ZipHeaders {
  std::vector<std::size_t> local;    // each entry's local header
  std::vector<std::size_t> central;  // and its central one
};

ArchiveBytes make_zip(const std::vector<ZipItem>& items, ZipHeaders* headers = nullptr);

// Little-endian fields, for damaging a header.
void put_le32(ArchiveBytes& bytes, std::size_t at, std::uint32_t value);

}  // namespace pelnor::testing
