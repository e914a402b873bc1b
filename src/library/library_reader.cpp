#include "library/library_reader.hpp"

#include <cstddef>

#include "io/host_files.hpp"

namespace pelnor {

namespace {

// Fills `size` bytes, going on after partial reads (a pipe may deliver a
// record in pieces); a file that ends first gives `end`.
ReadOutcome read_exactly(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const long got = read_bytes(fd, data + filled, size - filled);
    if (got < 0) return ReadOutcome::error;
    if (got == 0) return ReadOutcome::end;
    filled += static_cast<std::size_t>(got);
  }
  return ReadOutcome::record;
}

}  // namespace

ReadOutcome read_graphic_record(int fd, GraphicRecord& record) {
  return read_exactly(fd, record.data(), record.size());
}

ReadOutcome read_name_record(int fd, NameBuffer& names) {
  const ReadOutcome outcome = read_exactly(fd, names.data(), kNameRecordSize);
  if (outcome == ReadOutcome::record) names[kNameRecordSize - 1] = 0;
  return outcome;
}

}  // namespace pelnor
