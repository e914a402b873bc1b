#include "driver/library_paths.hpp"

#include "io/host_files.hpp"
#include "library/library_files.hpp"

namespace pelnor {

std::string_view base_name_of(std::string_view argument) {
  std::size_t last_part = argument.size();
  while (last_part > 0 && !is_path_separator(argument[last_part - 1])) --last_part;
  const std::size_t dot = argument.rfind('.');
  if (dot != std::string_view::npos && dot >= last_part) argument = argument.substr(0, dot);
  return argument;
}

LibraryPaths derive_library_paths(std::string_view argument) {
  LibraryPaths paths;
  paths.base = std::string(base_name_of(argument));
  paths.data_file = data_file_of(paths.base);
  paths.name_file = name_file_of(paths.base);
  return paths;
}

}  // namespace pelnor
