#include "driver/open_reason.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/near_name.hpp"
#include "io/host_files.hpp"
#include "io/shown_text.hpp"

namespace pelnor {

namespace {

namespace fs = std::filesystem;

// Where the path's last component starts.
std::size_t last_component(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  return start;
}

// The regular files of the folder (links to one included), by name; none
// when it cannot be listed. Only looked at after a failure, never per graphic.
std::vector<std::string> files_of(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    if (!fs::is_regular_file(it->status(status_error))) continue;
    try {
      names.push_back(it->path().filename().string());
    } catch (...) {
      // A name the console's code page cannot hold: no one typed it.
    }
  }
  return names;
}

// What the run could not open, in a few words.
std::string reason_text(const UnopenedInput& input) {
  const EntryInfo target = inspect_target(*input.path);
  switch (target.kind) {
    case EntryKind::fifo:
    case EntryKind::device: return std::string(kind_text(target.kind)) + ", not a file";
    case EntryKind::other: return std::string(kind_text(target.kind));
    case EntryKind::missing:
      if (inspect_path(*input.path).kind == EntryKind::link) return "is a symbolic link that leads nowhere";
      break;
    default: break;
  }
  return input.reason;
}

}  // namespace

std::string unopened_input_line(const UnopenedInput& input) {
  const std::string& path = *input.path;
  std::string line = "pelnor: " + shown_text(path) + ": " + reason_text(input);
  const bool missing = !path_exists(path);
  if (input.data_file && missing) {
    const std::size_t start = last_component(path);
    const std::string near =
        nearest_data_file(std::string_view(path).substr(start), files_of(start == 0 ? "." : path.substr(0, start)));
    if (!near.empty()) line += "; " + shown_text(path.substr(0, start) + near) + " is there";
  }
  if (input.option_like && missing) line += "; pelnor takes no options but --help, -h and --version";
  line += "\n";
  return line;
}

}  // namespace pelnor
