// The paths of a run, all derived from its one argument.
#pragma once

#include <string>
#include <string_view>

namespace pelnor {

struct LibraryPaths {
  std::string base;        // the argument without its extension; also the output directory
  std::string data_file;   // base + ".DAT" (or ".dat", when only that exists)
  std::string name_file;   // base + ".NAM" (or ".nam", when only that exists)
};

// The argument without its extension. Only a '.' in the last path component
// (after the last separator: '/', and on Windows '\' or a drive colon)
// starts an extension: "LIBS.OLD/ART" keeps its whole path, "ART.V2.DAT"
// gives "ART.V2", ".DAT" gives the empty base name.
std::string_view base_name_of(std::string_view argument);

// The base name and the library's two files; see library/library_files.hpp
// for how the files are found.
LibraryPaths derive_library_paths(std::string_view argument);

}  // namespace pelnor
