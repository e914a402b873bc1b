// WebP pictures through their decoder (picture_format_fuzz.hpp).
#define PELNOR_FUZZ_KIND "WebP"
#include "picture_format_fuzz.hpp"
