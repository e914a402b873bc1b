// The command line of pelnor-make:
//   pelnor-make -o LIB [--split] [--overwrite] [--fit print|screen|stretch] [--dither auto|pattern|floyd|atkinson|none]
//               [--threshold N] [--invert] [--name TEXT] SOURCE...
//   pelnor-make --help | -h | --version
// read by the shared option parser (io/option_parser.hpp): any order, --opt=value, --.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/option_parser.hpp"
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

// A wrong command line's status, the same in every program; a failure is 1.
inline constexpr int kUsageStatus = kUsageErrorStatus;

// The usage lines, shown with every wrong command line; --help shows them
// and then the details.
extern const char* const kUsage;
extern const char* const kHelpDetails;

}  // namespace pelnor::make
