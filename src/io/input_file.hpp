// Reading an input whole, within a limit: whatever size a file claims, and
// however it grows while it is read, no more than `limit` + 1 bytes are
// taken (the one byte more tells that there was more).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelnor {

// Reads the open file `fd`, sized `size` when it was opened, into `bytes`;
// gives false on a read error. More than `limit` bytes in `bytes` means the
// file is larger than the limit.
bool read_open_file(int fd, std::uint64_t size, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

// Reads the first bytes of the open file `fd` into `head`, up to `size` of
// them (fewer when the file is shorter or a read fails): the count read.
// Enough to tell a file by its start without reading it all.
std::size_t read_head(int fd, std::uint8_t* head, std::size_t size);

}  // namespace pelnor
