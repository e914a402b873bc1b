// The count of long work, with a clock the test moves and a file for the
// terminal: nothing in the first second, a line drawn over in place at most
// ten times a second (and at the last), cleared at the end and before any
// other line; and no sink where standard error is no terminal.
#include "io/progress.hpp"

#include <gtest/gtest.h>

#include <string>

#include "io/host_files.hpp"

namespace pelnor {
namespace {

using namespace std::chrono_literals;

struct Sink {
  std::FILE* file = std::tmpfile();
  ~Sink() { std::fclose(file); }
  std::string text() const {
    std::fflush(file);
    std::string all;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) all += static_cast<char>(c);
    return all;
  }
};

struct FakeClock {
  Progress::Clock::time_point at{};
  Progress::Now now() {
    return [this] { return at; };
  }
};

TEST(Progress, ShowsNothingInTheFirstSecond) {
  Sink sink;
  FakeClock clock;
  {
    Progress progress(sink.file, "prog", clock.now());
    clock.at += 999ms;
    for (std::size_t i = 1; i <= 10; ++i) progress.count(i, 10, "files read");
  }
  EXPECT_EQ(sink.text(), "");
}

TEST(Progress, DrawsOverInPlaceThenClears) {
  Sink sink;
  FakeClock clock;
  {
    Progress progress(sink.file, "prog", clock.now());
    clock.at += 1s;
    progress.count(9, 100, "files read");   // drawn
    clock.at += 50ms;
    progress.count(10, 100, "files read");  // too soon: not drawn
    clock.at += 50ms;
    progress.count(11, 100, "files read");  // drawn
    progress.count(100, 100, "files read"); // the last, always drawn
  }
  const std::string line9 = "prog: 9 of 100 files read";
  EXPECT_EQ(sink.text(), "\r" + line9 + "\r" + "prog: 11 of 100 files read" + "\r" + "prog: 100 of 100 files read" +
                             "\r" + std::string(27, ' ') + "\r");
}

TEST(Progress, AShorterLineCoversTheLongerAndAClearedOneComesBack) {
  Sink sink;
  FakeClock clock;
  Progress progress(sink.file, "p", clock.now());
  clock.at += 2s;
  progress.count(10, 10, "ab");  // "p: 10 of 10 ab", 14 wide
  progress.count(9, 10, "ab");   // within 100 ms, but not the last: kept
  clock.at += 100ms;
  progress.count(9, 10, "ab");   // 13 wide: one space covers the rest
  progress.clear();              // another line is to be written
  progress.clear();              // nothing shows: nothing written
  progress.count(9, 10, "ab");   // within 100 ms of the last drawing: not drawn
  clock.at += 100ms;
  progress.count(9, 10, "ab");   // drawn again
  progress.count(10, 10, "ab");  // the last: drawn at once
  EXPECT_EQ(sink.text(), "\rp: 10 of 10 ab\rp: 9 of 10 ab \r" + std::string(14, ' ') +
                             "\r\rp: 9 of 10 ab\rp: 10 of 10 ab");
}

TEST(Progress, NoSinkForAFileAPipeOrAQuietRun) {
  Sink sink;
  EXPECT_FALSE(is_terminal(sink.file));
  EXPECT_FALSE(is_terminal(nullptr));
  EXPECT_EQ(progress_sink(sink.file, false), nullptr);
  EXPECT_EQ(progress_sink(stderr, true), nullptr);  // -q, whatever standard error is
  FakeClock clock;
  Progress none(nullptr, "prog", clock.now());
  clock.at += 5s;
  none.count(1, 1, "files read");  // nowhere to draw: nothing happens
  none.clear();
}

}  // namespace
}  // namespace pelnor
