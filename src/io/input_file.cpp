/*
 * Reads an open file whole within a limit, or only its start, looping because one read may return
 * fewer bytes than asked.
 */
#include "io/input_file.hpp"

#include <algorithm>

#include "io/host_files.hpp"

namespace pelnor {

bool read_open_file(int fd, std::uint64_t size, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
  // One byte past the expected size lets a filled buffer reveal growth; size 100, limit 50 gives
  // 51 bytes.
  bytes.resize(static_cast<std::size_t>(std::min(size, limit) + 1));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      // The file grew since it was sized: read on, up to the limit and one byte more.
      if (have > limit) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, std::uint64_t{have} * 2 + 4096)));
    }
    const long got = read_bytes(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return true;
}

std::size_t read_head(int fd, std::uint8_t* head, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const long read = read_bytes(fd, head + got, size - got);
    // An error ends the loop like end of file.
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

}  // namespace pelnor
