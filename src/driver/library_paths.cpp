#include "driver/library_paths.hpp"

namespace pelnor {

LibraryPaths derive_library_paths(std::string_view argument) {
  const std::size_t slash = argument.rfind('/');
  const std::size_t last_part = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = argument.rfind('.');
  if (dot != std::string_view::npos && dot >= last_part) argument = argument.substr(0, dot);

  LibraryPaths paths;
  paths.base = std::string(argument);
  paths.data_file = paths.base + ".DAT";
  paths.name_file = paths.base + ".NAM";
  return paths;
}

}  // namespace pelnor
