// time-runs RUNS CLEAN_DIR -- COMMAND...: runs COMMAND RUNS times, removing
// CLEAN_DIR (the output directory) before each run, outside the timing;
// CLEAN_DIR "-" removes nothing, so that each run replaces the last one's files.
// Prints one line: the median, fastest and slowest wall time in
// microseconds and the largest peak resident memory in KiB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[3]) != "--") {
    std::fprintf(stderr, "usage: time-runs RUNS CLEAN_DIR -- COMMAND...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::filesystem::path clean = argv[2];
  std::vector<double> times;
  long peak_kib = 0;
  for (int i = -1; i < runs; ++i) {  // run -1 warms the caches and is not counted
    if (clean != "-") std::filesystem::remove_all(clean);
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execv(argv[4], argv + 4);
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "time-runs: %s failed\n", argv[4]);
      return 1;
    }
    if (i < 0) continue;
    times.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.0f %.0f %.0f %ld\n", times[times.size() / 2], times.front(), times.back(), peak_kib);
  return 0;
}
