// Output files of the converter. Every file is created inside the output
// directory, named relative to its descriptor, opened for writing only,
// created if absent and truncated if present, with mode 0666 before the
// umask: an ordinary file that can be read and written. A file that cannot
// be written whole is removed, so that what stays on disk is always complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "io/fault.hpp"

namespace pelnor {

// The output directory, held open for the run. Files are created relative
// to it; the process's working directory is never changed.
struct OutputDirectory {
  int fd = -1;
};

// Creates (or truncates) the file; the descriptor, or -1.
int create_output_file(OutputDirectory dir, const char* name);

// Writes all `size` bytes, resuming after partial writes and interruptions.
bool write_all(int fd, const std::uint8_t* data, std::size_t size);

// Closes the file. When `written` is false or the close fails, the file is
// removed and Fault::cannot_write is the result; otherwise Fault::none.
Fault finish_output_file(OutputDirectory dir, const char* name, int fd, bool written);

// Creates, writes and closes a whole file in one step.
Fault write_output_file(OutputDirectory dir, const char* name, const std::uint8_t* data,
                        std::size_t size);

// The same file as a buffered stream opened "wb", or null.
std::FILE* create_output_stream(OutputDirectory dir, const char* name);

// Flushes and closes the stream. When `written` is false, or the flush or
// the close fails, the file is removed and Fault::cannot_write is the result.
Fault finish_output_stream(OutputDirectory dir, const char* name, std::FILE* stream,
                           bool written);

}  // namespace pelnor
