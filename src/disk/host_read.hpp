// Reading host files whole, as pelnor-disk's inputs: only regular files (a
// FIFO, a device or a folder is refused before anything is read, so no read
// blocks or runs without end), and never more than a limit the caller sets
// from what the file can hold, whatever size the file claims.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "io/bytes.hpp"
#include "io/host_files.hpp"

namespace pelnor::disk {

struct HostRead {
  Bytes bytes;
  std::string problem;  // non-empty: nothing usable was read, and why ("is a FIFO")
  FileIdentity identity;  // of the file read, when it could be opened
  bool too_large = false;  // refused for its size, `size` bytes or more
  std::uint64_t size = 0;
};

// Reads the file `path` leads to (through a link, if it is one). A file of
// more than `limit` bytes is refused with "is N bytes, more than ...": the
// caller words what the limit is in `limit_text` ("the largest image").
HostRead read_regular_file(const std::string& path, std::uint64_t limit, std::string_view limit_text);

// The same for a path from a folder listing, never through a final link.
HostRead read_regular_path(const std::filesystem::path& path, std::uint64_t limit, std::string_view limit_text);

}  // namespace pelnor::disk
