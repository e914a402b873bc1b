// In-memory output streams for testing the run-length writer.
#pragma once

#include <cstdio>
#include <cstddef>

#include "support/files.hpp"

namespace pelnor::testing {

// A stream whose bytes land in `sink`; bytes past `accept` are refused
// (the write fails), as on a disk that fills. Unbuffered, so each byte's
// fate shows at once. Close it with std::fclose.
std::FILE* open_capture_stream(Bytes& sink, std::size_t accept = static_cast<std::size_t>(-1));

}  // namespace pelnor::testing
