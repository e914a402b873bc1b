// A folder kept in memory: where a conversion can put its files instead of
// a host directory (the disk-image writer takes them from here). Files keep
// the order in which they were first created. Files behave as host files
// do: making a file again under the same name truncates it in place, and
// every open handle writes at its own offset, so a handle still open on a
// file that was made again meanwhile writes over it from where it stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelnor {

struct MemoryFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// A file being written: which file of the folder, and where its next byte goes.
struct MemoryHandle {
  std::size_t file = 0;
  std::size_t offset = 0;
  bool open = false;
};

struct MemoryFolder {
  std::vector<MemoryFile> files;
  std::vector<MemoryHandle> handles;  // slots are reused once closed
};

}  // namespace pelnor
