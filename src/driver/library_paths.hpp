// The paths of a run, all derived from its one argument.
#pragma once

#include <string>
#include <string_view>

namespace pelnor {

struct LibraryPaths {
  std::string base;        // the argument without its extension; also the output directory
  std::string data_file;   // base + ".DAT"
  std::string name_file;   // base + ".NAM"
};

// Only a '.' in the last path component (after the last '/') starts an
// extension: "LIBS.OLD/ART" keeps its whole path, "ART.V2.DAT" gives
// "ART.V2", ".DAT" gives the empty base name.
LibraryPaths derive_library_paths(std::string_view argument);

}  // namespace pelnor
