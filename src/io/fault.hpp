// The one error type of the converter. Every operation that can fail gives a
// Fault; the run pairs it with the name of the file concerned and prints it
// through format_failure, the only place where failures become text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor {

enum class Fault : std::uint8_t {
  none,
  cannot_open,    // an input file
  cannot_enter,   // the output directory
  cannot_create,  // an output file
  cannot_write,   // an output file: failed or short write, or failed close
  cannot_read,    // an input file: the read itself failed
};

struct Failure {
  Fault fault = Fault::none;
  std::string_view name;  // the path or file name the message names
};

// The console line for a failure, line end included; empty for Fault::none.
std::string format_failure(const Failure& failure);

}  // namespace pelnor
