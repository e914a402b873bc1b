// What the command line asks of a run. The one argument is the library;
// besides it the converter knows only the requests every program of the
// project takes, so no library is ever looked for under the name "--help".
#pragma once

#include <cstdint>
#include <string>

namespace pelnor {

enum class Request : std::uint8_t {
  usage,    // no argument
  help,     // --help or -h
  version,  // --version
  convert,  // anything else: the library
};

Request request_of(int argc, const char* const* argv);

// The warnings line naming the arguments after the library, which a run
// leaves aside ("pelnor: B.DAT ignored: ...\n"); empty when there are none.
std::string ignored_arguments_line(int argc, const char* const* argv);

}  // namespace pelnor
