// A folder kept in memory: where a conversion can put its files instead of
// a host directory (the disk-image writer takes them from here). Files keep
// the order in which they were first created; a file made again under the
// same name, as the converter does for two graphics of one name, has its
// bytes replaced in place, just as a host file is truncated and rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelnor {

struct MemoryFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct MemoryFolder {
  std::vector<MemoryFile> files;
};

}  // namespace pelnor
