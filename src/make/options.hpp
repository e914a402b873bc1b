// The command line of pelnor-make:
//   pelnor-make -o LIB [--split] [--overwrite] [--fit print|screen|stretch] [--dither auto|pattern|floyd|atkinson|none]
//               [--threshold N] [--invert] [--name TEXT] SOURCE...
//   pelnor-make --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "make/picture_graphic.hpp"

namespace pelnor::make {

struct Options {
  bool help = false;
  bool version = false;
  std::string output;  // -o
  bool split = false;
  bool overwrite = false;  // --overwrite: a file there that is no library, or the library beside a folder SOURCE
  PictureSettings picture;
  std::optional<std::string> name;  // --name
  std::vector<std::string> sources;
  std::string error;  // non-empty: the command line is wrong, and why
};

Options parse_options(int argc, const char* const* argv);

// A wrong command line's status, as pelnor-disk and pelnor-view give it; a
// failure is 1.
inline constexpr int kUsageStatus = 2;

extern const char* const kUsage;

}  // namespace pelnor::make
