// The pelnor-view command line: render each file named to a PNG picture.
#pragma once

#include <cstdio>

namespace pelnor::view {

// pelnor-view [--scale N] [-o DIR] [-q | -v] [--overwrite] FILE...   (or --help, --version)
// Gives the exit status: 0 when every file was rendered (or the help or the
// version was shown), 1 otherwise. A missing -o DIR is reported once, and
// nothing is rendered.
int run_view(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace pelnor::view
