#include "disk/host_read.hpp"

#include "io/input_file.hpp"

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

HostRead read_opened(const OpenedInput& input, std::uint64_t limit, std::string_view limit_text) {
  HostRead read;
  read.identity = input.identity;
  const bool fits = input.size <= limit;
  const bool whole = fits && read_open_file(input.fd, input.size, limit, read.bytes);
  const std::string error = fits && !whole ? last_host_error() : std::string();
  close_file(input.fd);
  if (fits && !whole) {
    read.problem = "cannot be read: " + error;
  } else if (!fits || read.bytes.size() > limit) {  // too large then, or grown since
    read.size = fits ? read.bytes.size() : input.size;
    read.too_large = true;
    read.problem = too_big(read.size, limit, limit_text);
  }
  if (!read.problem.empty()) read.bytes.clear();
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
