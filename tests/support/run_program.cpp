#include "support/run_program.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace pelnor::testing {

namespace {

std::string slurp(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args, const char* stdout_path) {
  const int out_fd = ::memfd_create("pelnor-out", 0);
  const int err_fd = ::memfd_create("pelnor-err", 0);
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("memfd_create failed");
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(working_dir.c_str()) != 0) ::_exit(126);
    const int target = stdout_path != nullptr ? ::open(stdout_path, O_WRONLY) : out_fd;
    if (target < 0) ::_exit(126);
    ::dup2(target, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  ProgramRun run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = slurp(out_fd);
  run.err = slurp(err_fd);
  return run;
}

ProgramRun run_pelnor(const std::filesystem::path& working_dir, const std::vector<std::string>& args,
                      const char* stdout_path) {
  return run_program(PELNOR_EXE, working_dir, args, stdout_path);
}

std::string banner() {
  return "Pelnor - graphic libraries to Apple II hi-res files for ProDOS\n"
         "Copyright (c) 2026 the Pelnor authors\n";
}

}  // namespace pelnor::testing
