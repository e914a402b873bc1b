// Runs the built pelnor program as a user would: in a given working
// directory, with given arguments, its console output captured.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pelnor::testing {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, when one did (POSIX)
  std::string out;
  std::string err;
};

// Runs `program` (a path) with `args` in `working_dir`. With `stdout_path`,
// standard output goes to that file (which must exist) instead of being
// captured. Captured output is text: on Windows each CR LF is read as "\n".
ProgramRun run_program(const std::string& program, const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args, const char* stdout_path = nullptr);

#ifndef _WIN32
// A program started as run_program starts it and not yet waited for, so
// that a test can signal it part way through its run. Its signals are as a
// shell in the foreground leaves them (none ignored or blocked), whatever
// the test runner's are.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::filesystem::path& working_dir,
                 const std::vector<std::string>& args, const char* stdout_path = nullptr);
  ~StartedProgram();  // waits for it, if wait() was not called
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  void send(int signal) const;  // nothing when it has ended already
  ProgramRun wait();

 private:
  int pid_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};
#endif

// Runs the built pelnor.
ProgramRun run_pelnor(const std::filesystem::path& working_dir, const std::vector<std::string>& args,
                      const char* stdout_path = nullptr);

// The lines the program prints before anything else.
std::string banner();

}  // namespace pelnor::testing
