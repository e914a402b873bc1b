// A count of long work on one line of a terminal, drawn over in place
// ("\rpelnor-disk: 120 of 300 files extracted") and cleared at the end, so
// that a run of many files shows it is moving. It appears only once the run
// has taken a second, and only on a terminal: never in a pipe, a file or a
// test's captured output, never with -q. Whoever writes another line while
// it shows clears it first (clear()), and the count is drawn again at the
// next step.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace pelnor {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // With no sink (null) it shows nothing. `now` is the clock; the run's
  // second is counted from here.
  explicit Progress(std::FILE* sink, std::string_view program, Now now = Clock::now);
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of `total` `what` ("files extracted"), drawn when the run has
  // taken a second, at most ten times a second, and always at the last.
  void count(std::size_t done, std::size_t total, std::string_view what);
  // Removes the line, if one shows.
  void clear();

 private:
  std::FILE* sink_;
  std::string program_;
  Now now_;
  Clock::time_point start_;
  Clock::time_point drawn_at_{};
  bool drawn_ = false;  // once: drawn_at_ holds a time
  std::size_t width_ = 0;  // of the line that shows; 0: none
};

// Where a program's progress goes: its standard error when that is a
// terminal and the run is not quiet; else nowhere (null).
std::FILE* progress_sink(std::FILE* err, bool quiet);

}  // namespace pelnor
