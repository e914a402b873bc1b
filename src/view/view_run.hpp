// The pelnor-view command line: render each file named to a PNG picture.
#pragma once

#include <cstdio>

namespace pelnor::view {

// pelnor-view [--scale N] [-o DIR] FILE...
// Gives the exit status: 0 when every file was rendered, 1 otherwise.
int run_view(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace pelnor::view
