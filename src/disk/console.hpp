// Where pelnor-disk's words go: progress on standard output, failures on
// standard error as "pelnor-disk: WHAT: reason". -q keeps standard output
// for what was asked for (a listing, a check's result) and drops progress;
// -v adds a line for each file written or read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/progress.hpp"

namespace pelnor::disk {

enum class Verbosity : std::uint8_t { quiet, normal, verbose };

class Console {
 public:
  Console(std::FILE* out, std::FILE* err, Verbosity verbosity = Verbosity::normal)
      : out_(out), err_(err), verbosity_(verbosity),
        progress_(progress_sink(err, verbosity == Verbosity::quiet), "pelnor-disk") {}

  void say(std::string_view line);     // progress: not with -q
  void detail(std::string_view line);  // each file: only with -v
  void result(std::string_view line);  // what the command was asked for: always
  void fail(std::string_view what, std::string_view reason);
  void usage_error(std::string_view reason);  // the reason, then the usage, on stderr
  // Long work's count on a terminal (io/progress), cleared by every line above.
  void count(std::size_t done, std::size_t total, std::string_view what) { progress_.count(done, total, what); }
  bool verbose() const { return verbosity_ == Verbosity::verbose; }
  std::FILE* out() const { return out_; }
  // false once standard output could not take a line.
  bool output_ok() const { return output_ok_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  Verbosity verbosity_;
  bool output_ok_ = true;
  Progress progress_;
};

// A count and its noun, one or many: "1 file", "2 files", "0 files".
std::string counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace pelnor::disk
