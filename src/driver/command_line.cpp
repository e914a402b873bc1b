#include "driver/command_line.hpp"

#include <string_view>

#include "io/shown_text.hpp"

namespace pelnor {

namespace {

// At most this many ignored arguments are named; a shell pattern can give
// hundreds, and the rest are counted.
constexpr int kNamedAtMost = 3;

// An argument as a message shows it: escaped, and an empty one visibly so.
std::string shown_argument(const char* argument) {
  const std::string_view text = argument == nullptr ? std::string_view() : std::string_view(argument);
  return text.empty() ? std::string("\"\"") : shown_text(text);
}

}  // namespace

Request request_of(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return Request::usage;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return Request::help;
  if (first == "--version") return Request::version;
  return Request::convert;
}

std::string ignored_arguments_line(int argc, const char* const* argv) {
  const int ignored = argc - 2;
  if (ignored <= 0) return {};
  const int named = ignored < kNamedAtMost + 1 ? ignored : kNamedAtMost;
  std::string line = "pelnor: ";
  for (int i = 0; i < named; ++i) {
    if (i > 0) line += i + 1 == ignored ? " and " : ", ";
    line += shown_argument(argv[2 + i]);
  }
  if (named < ignored) line += " and " + std::to_string(ignored - named) + " more";
  line += " ignored: a run converts one library";
  if (ignored == 1) {
    line += " (pelnor " + shown_argument(argv[2]) + " converts that one)\n";
  } else {
    line += " (run pelnor once for each)\n";
  }
  return line;
}

}  // namespace pelnor
