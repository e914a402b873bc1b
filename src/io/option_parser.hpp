// One command line for pelnor-disk, pelnor-make and pelnor-view, read as
// GNU tools read theirs: options in any order, before or after the
// operands; a long option's value as `--size 140k` or `--size=140k`; `--`
// ends the options (a file named `-x` after it is an operand); `-` alone is
// an operand. A value is the next argument whatever it holds (`-o -x`
// names the file `-x`). Each program keeps its own table of options and
// its own checks of the values; what is wrong with the line itself (an
// unknown option, a missing value, a value given to a switch) is worded
// here, once, and shown the same way by every program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

// A wrong command line's status in every program, as most command-line
// tools give it; a failure is 1.
inline constexpr int kUsageErrorStatus = 2;

struct OptionSpec {
  std::string_view name;   // "--size", "-o"
  std::string_view alias;  // another name for it ("--output"), or empty
  // What the value is, for "--size needs ..."; empty for a switch.
  std::string_view value = {};
};

struct GivenOption {
  std::size_t spec = 0;  // its place in the program's table
  std::string name;      // as written, for messages ("-o" or "--output")
  std::string value;     // empty for a switch
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  std::string error;  // non-empty: the line is wrong, and why; the rest is then partial
};

// Reads argv[1..]; `program` names the program in what the error says to do.
CommandLine read_command_line(std::string_view program, int argc, const char* const* argv,
                              std::span<const OptionSpec> table);

// True when `given` is the option `name` of the table (by either name).
bool is_option(const GivenOption& given, std::span<const OptionSpec> table, std::string_view name);

// A wrong command line as every program shows it on standard error:
// "PROGRAM: REASON" (escaped), then the short usage.
void show_usage_error(std::FILE* err, std::string_view program, std::string_view reason, std::string_view usage);

}  // namespace pelnor
