// The whole run of the converter, from the banner to the closing line.
#pragma once

#include <cstdio>

namespace pelnor {

// Converts the library that argv[1] names; further arguments are ignored.
// All messages go to `console`. Gives the exit status: 0 when every output
// was written, 1 when anything failed (and was reported).
int run_conversion(int argc, const char* const* argv, std::FILE* console);

}  // namespace pelnor
