#include "io/progress.hpp"

#include "io/host_files.hpp"

namespace pelnor {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kBetweenDraws = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::FILE* sink, std::string_view program, Now now)
    : sink_(sink), program_(program), now_(std::move(now)), start_(now_()) {}

void Progress::count(std::size_t done, std::size_t total, std::string_view what) {
  if (sink_ == nullptr) return;
  const Clock::time_point now = now_();
  if (now - start_ < kQuietStart) return;
  // Also after a clear: a run that writes a line a file would else draw
  // the count again for every one.
  if (drawn_ && done < total && now - drawn_at_ < kBetweenDraws) return;
  std::string line = program_ + ": " + std::to_string(done) + " of " + std::to_string(total) + " " + std::string(what);
  const std::size_t width = line.size();
  // A shorter line than the one it replaces covers the rest with spaces.
  if (width < width_) line.append(width_ - width, ' ');
  std::fputc('\r', sink_);
  std::fputs(line.c_str(), sink_);
  std::fflush(sink_);
  width_ = width > width_ ? width : width_;
  drawn_at_ = now;
  drawn_ = true;
}

void Progress::clear() {
  if (sink_ == nullptr || width_ == 0) return;
  std::fputc('\r', sink_);
  std::fputs(std::string(width_, ' ').c_str(), sink_);
  std::fputc('\r', sink_);
  std::fflush(sink_);
  width_ = 0;
}

std::FILE* progress_sink(std::FILE* err, bool quiet) { return !quiet && is_terminal(err) ? err : nullptr; }

}  // namespace pelnor
