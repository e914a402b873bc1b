// The shared option parser on its own: what is an option, an operand and
// a value, and the one wording of what is wrong with a line.
#include "io/option_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelnor {
namespace {

constexpr OptionSpec kTable[] = {
    {"-o", "--output", "FILE"},
    {"--size", "", "a size"},
    {"-q", "--quiet"},
    {"--help", "-h"},
};

CommandLine read(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return read_command_line("prog", static_cast<int>(args.size()), args.data(), kTable);
}

// Each option as "NAME=VALUE" (its table name) and each operand, in order.
std::vector<std::string> options_of(const CommandLine& line) {
  std::vector<std::string> shown;
  for (const GivenOption& given : line.options) shown.push_back(std::string(kTable[given.spec].name) + "=" + given.value);
  return shown;
}

TEST(OptionParser, ReadsOptionsAndOperandsInAnyOrder) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> options;
    std::vector<std::string> operands;
  };
  const std::vector<Case> cases = {
      {{"A", "-o", "X", "B", "-q"}, {"-o=X", "-q="}, {"A", "B"}},
      {{"--output=X", "--size", "9"}, {"-o=X", "--size=9"}, {}},
      {{"--size=", "A"}, {"--size="}, {"A"}},                      // an empty value is a value
      {{"--size=a=b"}, {"--size=a=b"}, {}},                        // the first '=' ends the name
      {{"-o", "-q", "A"}, {"-o=-q"}, {"A"}},                       // a value is the next argument, whatever it holds
      {{"-", "", "A"}, {}, {"-", "", "A"}},                        // "-" and "" are operands
      {{"-q", "--", "-h", "--size=1", "--"}, {"-q="}, {"-h", "--size=1", "--"}},  // -- ends the options
      {{"--quiet", "-h"}, {"-q=", "--help="}, {}},                 // either name
  };
  for (const Case& c : cases) {
    const CommandLine line = read(c.args);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(options_of(line), c.options);
    EXPECT_EQ(line.operands, c.operands);
  }
}

TEST(OptionParser, SaysWhatIsWrongAndStops) {
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"A", "--bogus", "--size"}, "--bogus: unknown option (prog --help lists every option)"},
      {{"-x"}, "-x: unknown option (prog --help lists every option)"},
      {{"-o=X"}, "-o=X: unknown option (prog --help lists every option)"},  // '=' only after a long name
      {{"--bogus=1"}, "--bogus: unknown option (prog --help lists every option)"},
      {{"A", "--size"}, "--size needs a size"},
      {{"--output"}, "--output needs FILE"},  // named as given
      {{"--quiet=yes"}, "--quiet: takes no value"},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(read(args).error, error);
}

TEST(OptionParser, AWrongLineIsTheReasonEscapedThenTheUsage) {
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  show_usage_error(err, "prog", "a\x1B[2J: unknown option", "Usage: prog A\n");
  std::rewind(err);
  char text[128] = {};
  const std::size_t length = std::fread(text, 1, sizeof text - 1, err);
  std::fclose(err);
  EXPECT_EQ(std::string(text, length), "prog: a\\x1B[2J: unknown option\nUsage: prog A\n");
}

}  // namespace
}  // namespace pelnor
