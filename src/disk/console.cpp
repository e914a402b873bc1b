#include "disk/console.hpp"

#include "disk/options.hpp"
#include "io/option_parser.hpp"
#include "io/shown_text.hpp"

namespace pelnor::disk {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void Console::say(std::string_view line) {
  if (verbosity_ != Verbosity::quiet) result(line);
}

void Console::detail(std::string_view line) {
  if (verbosity_ == Verbosity::verbose) result(line);
}

// Every line passes through write_shown: the names in it come from images,
// libraries and folder listings, and a terminal must never obey one.
void Console::result(std::string_view line) {
  progress_.clear();
  const bool ok = write_shown(out_, line) && std::fputc('\n', out_) != EOF;
  output_ok_ = output_ok_ && ok;
}

void Console::fail(std::string_view what, std::string_view reason) {
  progress_.clear();
  std::fputs("pelnor-disk: ", err_);
  write_shown(err_, what);
  std::fputs(": ", err_);
  write_shown(err_, reason);
  std::fputc('\n', err_);
}

void Console::usage_error(std::string_view reason) {
  progress_.clear();
  show_usage_error(err_, "pelnor-disk", reason, kUsage);
}

}  // namespace pelnor::disk
