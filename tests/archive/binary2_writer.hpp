// The tests' own Binary II writer and Squeezer, made from the formats'
// descriptions; nulib2 reads what they write (`nulib2 -ib`, `-xb`), so the
// writer and the reader agree with a third party, not only with each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelnor::testing {

using Binary2Bytes = std::vector<std::uint8_t>;

// A Squeezed file: 76 FF, checksum, name, Huffman tree, codes of the $90 runs.
Binary2Bytes squeeze(const Binary2Bytes& bytes, const std::string& name);

struct Binary2File {
  std::string name;  // a partial path, "/" between folders
  std::uint8_t file_type = 0x06;
  std::uint16_t aux_type = 0x2000;
  Binary2Bytes bytes;
  bool squeezed = false;      // stored squeezed, its name with ".QQ" after it
  bool directory = false;     // a folder's header, no bytes
  Binary2Bytes packed;        // what the archive holds, when not made from `bytes`
};

Binary2Bytes write_binary2(const std::vector<Binary2File>& files);

}  // namespace pelnor::testing
