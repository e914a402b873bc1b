// Output files of the converter. Every file is created inside the output
// directory: a folder on the host, or a folder in memory. On the host a file
// is opened for writing only, created if absent and truncated if present, as
// an ordinary file that can be read and written. A file that cannot be
// written whole is removed, so that what stays is always complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/fault.hpp"
#include "io/host_files.hpp"
#include "io/memory_folder.hpp"

namespace pelnor {

// Where the run's files go: the host folder, or `memory` when it is set.
// A memory folder grows with every file; the host folder costs nothing per
// file. No output is ever created over one of `inputs`, the files the run
// reads, whatever name or link leads to them in the host folder.
struct OutputDirectory {
  HostFolder host;
  MemoryFolder* memory = nullptr;
  std::array<FileIdentity, 2> inputs{};
};

// Creates (or truncates) the file: a handle for write_all, or -1 (also when
// the name leads to one of the inputs).
int create_output_file(const OutputDirectory& dir, const char* name);

// Writes all `size` bytes, resuming after partial writes.
bool write_all(const OutputDirectory& dir, int file, const std::uint8_t* data, std::size_t size);

// Closes the file. When `written` is false or the close fails, the file is
// removed and Fault::cannot_write is the result; otherwise Fault::none.
Fault finish_output_file(const OutputDirectory& dir, const char* name, int file, bool written);

// Creates, writes and closes a whole file in one step.
Fault write_output_file(const OutputDirectory& dir, const char* name, const std::uint8_t* data,
                        std::size_t size);

}  // namespace pelnor
