// Runs the built pelnor program as a user would: in a given working
// directory, with given arguments, its console output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelnor::testing {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` (a path) with `args` in `working_dir`. With `stdout_path`,
// standard output goes to that file (which must exist) instead of being
// captured. Captured output is text: on Windows each CR LF is read as "\n".
ProgramRun run_program(const std::string& program, const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args, const char* stdout_path = nullptr);

// Runs the built pelnor.
ProgramRun run_pelnor(const std::filesystem::path& working_dir, const std::vector<std::string>& args,
                      const char* stdout_path = nullptr);

// The lines the program prints before anything else.
std::string banner();

}  // namespace pelnor::testing
