// pelnor: converts a graphic library (.DAT with an optional .NAM) into
// Apple II hi-res sheets and per-graphic files. See README.md.
#include <cstdio>

#include "driver/conversion_run.hpp"

int main(int argc, char** argv) { return pelnor::run_conversion(argc, argv, stdout, stderr); }
