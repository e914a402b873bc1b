#include "disk/host_read.hpp"

#include <algorithm>

namespace pelnor::disk {

namespace {

std::string refusal(const OpenedInput& input) {
  switch (input.kind) {
    case EntryKind::missing: return "no such file";
    case EntryKind::regular: return "cannot be opened: " + last_host_error();
    default: return std::string(kind_text(input.kind)) + ", not a file";
  }
}

std::string too_big(std::uint64_t size, std::uint64_t limit, std::string_view limit_text) {
  return "is " + std::to_string(size) + " bytes, more than " + std::string(limit_text) + " (" +
         std::to_string(limit) + " bytes)";
}

// Reads at most limit + 1 bytes, so that a file that grew past the limit
// since it was sized is caught without reading the rest of it.
HostRead read_opened(const OpenedInput& input, std::uint64_t limit, std::string_view limit_text) {
  HostRead read;
  read.identity = input.identity;
  if (input.size > limit) {
    close_file(input.fd);
    read.problem = too_big(input.size, limit, limit_text);
    read.too_large = true;
    read.size = input.size;
    return read;
  }
  read.bytes.resize(static_cast<std::size_t>(input.size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == read.bytes.size()) {
      if (have > limit) break;
      read.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, have * 2 + 4096)));
    }
    const long got = read_bytes(input.fd, read.bytes.data() + have, read.bytes.size() - have);
    if (got < 0) {
      read.problem = "cannot be read: " + last_host_error();
      break;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  close_file(input.fd);
  if (read.problem.empty() && have > limit) {
    read.problem = too_big(have, limit, limit_text);
    read.too_large = true;
    read.size = have;
  }
  read.bytes.resize(read.problem.empty() ? have : 0);
  return read;
}

}  // namespace

HostRead read_regular_file(const std::string& path, std::uint64_t limit, std::string_view limit_text) {
  const OpenedInput input = open_regular_file(path);
  if (!input.opened()) return HostRead{{}, refusal(input), input.identity};
  return read_opened(input, limit, limit_text);
}

HostRead read_regular_path(const std::filesystem::path& path, std::uint64_t limit, std::string_view limit_text) {
  const OpenedInput input = open_regular_path(path);
  if (!input.opened()) return HostRead{{}, refusal(input), input.identity};
  return read_opened(input, limit, limit_text);
}

}  // namespace pelnor::disk
