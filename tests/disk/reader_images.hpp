// Volumes for the reader's tests: laid out by this program's writer, then
// patched into what the reader has to cope with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "fs/prodos/catalog.hpp"

namespace pelnor::testing {

// The files F1, F2, ... in the subdirectory FILES of a volume of `total`
// blocks, all of its blocks held.
struct WrittenVolume {
  disk::Bytes blocks;
  std::uint16_t dir_key = 0;     // FILES' key block; its chain follows it
  std::uint16_t dir_blocks = 0;  // the chain's length

  std::uint8_t* block(std::size_t n) { return blocks.data() + n * disk::kBlockSize; }
  // Entry i of FILES, counting its header as 0: F1 is entry 1.
  std::uint8_t* entry(std::size_t i) { return block(dir_key + disk::entry_block(i)) + disk::entry_offset(i); }
  // The file's path as the reader names it, "/FILES/F1".
  static std::string path(std::size_t i) { return "/FILES/F" + std::to_string(i); }
};

WrittenVolume written_volume(const std::vector<disk::Bytes>& files, std::uint32_t total);

// Makes entry i of FILES a tree of `eof` bytes whose master index is block `key`.
void make_tree(WrittenVolume& volume, std::size_t i, std::uint32_t eof, std::uint16_t key);

// Pointer i of index block `n`: low byte at i, high byte at 256 + i.
void put_pointer(WrittenVolume& volume, std::size_t n, std::size_t i, std::uint16_t value);

}  // namespace pelnor::testing
