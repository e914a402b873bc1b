// peak-run LIMIT_MIB -- COMMAND...: runs COMMAND once, its output thrown
// away, with its address space limited to LIMIT_MIB MiB (0: no limit), so
// that a run that would take all the machine's memory fails instead.
// Prints one line: how it ended (its exit status, or "signal:N"), the wall
// time in milliseconds and the peak resident memory in KiB. Unlike
// time-runs, a failing status is reported rather than refused: the runs it
// measures read damaged images, which end with status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 4 || std::string_view(argv[2]) != "--") {
    std::fprintf(stderr, "usage: peak-run LIMIT_MIB -- COMMAND...\n");
    return 2;
  }
  const unsigned long long limit_mib = std::strtoull(argv[1], nullptr, 10);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (limit_mib != 0) {
      const rlim_t bytes = static_cast<rlim_t>(limit_mib) * 1024 * 1024;
      const struct rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[3], argv + 3);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  const std::string ended = WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                              : "signal:" + std::to_string(WTERMSIG(status));
  std::printf("%s %.0f %ld\n", ended.c_str(), std::chrono::duration<double, std::milli>(stop - start).count(),
              usage.ru_maxrss);
  return 0;
}
