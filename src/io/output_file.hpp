// Output files of the converter. Every file is created inside the output
// directory: a folder on the host, or a folder in memory. On the host a file
// is written to a temporary file made exclusively beside it, as an ordinary
// file that can be read and written, and renamed over its name once whole:
// an older file of that name is replaced only then, a link there is replaced
// itself (never written through), a hard link is broken, and a folder, FIFO
// or device there is refused. A file that cannot be written whole leaves no
// trace, and an older file of its name stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/fault.hpp"
#include "io/file_name.hpp"
#include "io/host_files.hpp"
#include "io/memory_folder.hpp"

namespace pelnor {

// Where the run's files go: the host folder, or `memory` when it is set.
// A memory folder grows with every file; the host folder costs nothing per
// file. No output is ever created over one of `inputs`, the files the run
// reads, whatever name or link leads to them in the host folder.
// A host file being written: its descriptor and its temporary name. Fixed
// buffers, so nothing is allocated per file; the converter has at most a
// sheet and one picture file open at a time.
struct PendingOutput {
  int fd = -1;
  std::array<char, kFileNameMax + kTemporarySuffixLength + 1> temporary{};
};

struct OutputDirectory {
  HostFolder host;
  MemoryFolder* memory = nullptr;
  std::array<FileIdentity, 2> inputs{};
  mutable std::array<PendingOutput, 4> pending{};
};

// Starts the file: a handle for write_all, or -1 (also when the name leads
// to one of the inputs, or a folder, FIFO or device has it).
int create_output_file(const OutputDirectory& dir, const char* name);

// Writes all `size` bytes, resuming after partial writes.
bool write_all(const OutputDirectory& dir, int file, const std::uint8_t* data, std::size_t size);

// Closes the file and puts it in place. When `written` is false, the close
// fails or it cannot be put in place, nothing of it is left and
// Fault::cannot_write is the result; otherwise Fault::none.
Fault finish_output_file(const OutputDirectory& dir, const char* name, int file, bool written);

// Creates, writes and closes a whole file in one step.
Fault write_output_file(const OutputDirectory& dir, const char* name, const std::uint8_t* data,
                        std::size_t size);

}  // namespace pelnor
