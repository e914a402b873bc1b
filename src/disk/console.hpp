// Where pelnor-disk's words go: progress on standard output, failures on
// standard error as "pelnor-disk: WHAT: reason".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pelnor::disk {

class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  void say(std::string_view line);
  void fail(std::string_view what, std::string_view reason);
  void usage_error(std::string_view reason);  // the reason, then the usage, on stderr
  std::FILE* out() const { return out_; }
  // false once standard output could not take a line.
  bool output_ok() const { return output_ok_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool output_ok_ = true;
};

}  // namespace pelnor::disk
