#include "io/option_parser.hpp"

#include "io/shown_text.hpp"

namespace pelnor {

namespace {

const OptionSpec* find_spec(std::span<const OptionSpec> table, std::string_view name, std::size_t& index) {
  for (index = 0; index < table.size(); ++index) {
    if (table[index].name == name || (!table[index].alias.empty() && table[index].alias == name)) return &table[index];
  }
  return nullptr;
}

bool is_option_text(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

CommandLine read_command_line(std::string_view program, int argc, const char* const* argv,
                              std::span<const OptionSpec> table) {
  CommandLine line;
  bool operands_only = false;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    const std::string_view arg = argv[i] == nullptr ? std::string_view() : std::string_view(argv[i]);
    if (operands_only || !is_option_text(arg)) {
      line.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    // Only a long option takes its value after '=': "-o=X" is no option.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    std::size_t index = 0;
    const OptionSpec* spec = find_spec(table, name, index);
    if (spec == nullptr) {
      line.error = std::string(name) + ": unknown option (" + std::string(program) + " --help lists every option)";
      break;
    }
    GivenOption given{index, std::string(name), {}};
    if (spec->value.empty()) {
      if (equals != std::string_view::npos) line.error = std::string(name) + ": takes no value";
    } else if (equals != std::string_view::npos) {
      given.value = arg.substr(equals + 1);
    } else if (i + 1 < argc && argv[i + 1] != nullptr) {
      given.value = argv[++i];
    } else {
      line.error = std::string(name) + " needs " + std::string(spec->value);
    }
    if (line.error.empty()) line.options.push_back(std::move(given));
  }
  return line;
}

bool is_option(const GivenOption& given, std::span<const OptionSpec> table, std::string_view name) {
  return given.spec < table.size() && table[given.spec].name == name;
}

void show_usage_error(std::FILE* err, std::string_view program, std::string_view reason, std::string_view usage) {
  std::fprintf(err, "%.*s: ", static_cast<int>(program.size()), program.data());
  write_shown(err, reason);
  std::fputc('\n', err);
  std::fwrite(usage.data(), 1, usage.size(), err);
}

}  // namespace pelnor
