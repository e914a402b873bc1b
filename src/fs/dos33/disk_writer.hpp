// Writes a DOS 3.3 data disk as a DOS-order image in memory: our boot
// sector at track 0 sector 0, the VTOC and a catalog of 15 sectors on track
// 17, and the files placed as DOS 3.3 itself would place them (see
// allocator.hpp), each one's T/S list sector before the data it lists.
// Every name is made legal and unique first (dos33_name.hpp); the writer
// then reads its image back and compares every file before giving it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

inline constexpr unsigned kDefaultVolume = 254;

struct FileToWrite {
  std::string name;                   // any host or ProDOS-style name
  std::uint8_t type = type::kBinary;  // one of type::k..., without the lock bit
  Bytes bytes;                        // as stored: for B, the 4-byte header first (binary_file)
};

struct Rename {
  std::string from;  // the name as given
  std::string to;    // the name in the catalog
};

struct DiskWriteResult {
  // false: the files do not fit or cannot be written; `problem` says why
  // in words for the user, and no image is given.
  bool written = false;
  std::string problem;
  std::size_t sectors_needed = 0;  // data and T/S list sectors of all the files
  Bytes image;                     // kImageSize bytes, DOS order
  std::vector<Rename> renames;     // every name that changed, in file order
};

// `volume` is 1-254. At most 105 files and 528 sectors.
DiskWriteResult write_disk(unsigned volume, const std::vector<FileToWrite>& files);

// The sectors the files need on a disk: data and T/S list sectors, as
// their catalog entries count them. A disk of ours has kFreeSectors.
std::size_t sectors_needed(const std::vector<FileToWrite>& files);

struct BinaryFile {
  bool made = false;
  std::string problem;  // a B file's length field has 16 bits
  Bytes bytes;          // address and length (little-endian), then the data
};

// A B file's bytes as stored: what BLOAD puts at `address`.
BinaryFile binary_file(std::uint16_t address, std::span<const std::uint8_t> data);

}  // namespace pelnor::disk::dos33
