// TIFF pictures through their decoder (picture_format_fuzz.hpp).
#define PELNOR_FUZZ_KIND "TIFF"
#include "picture_format_fuzz.hpp"
