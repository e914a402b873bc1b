#include "support/run_program.hpp"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

namespace pelnor::testing {

namespace {

#ifdef _WIN32

// One argument as the C runtime's command-line parser will split it back:
// quoted when it holds a blank or a quote, backslashes doubled before a quote.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

// A handle the child inherits.
SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// A scratch file for one of the child's output streams, gone when closed.
HANDLE capture_file() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, dir) == 0 || ::GetTempFileNameW(dir, L"pel", 0, name) == 0) {
    throw std::runtime_error("no scratch file for the program's output");
  }
  SECURITY_ATTRIBUTES attributes = inheritable();
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("no scratch file for the program's output");
  return file;
}

// Starts the program; gives 0, or the error of the last failed start. Under
// Wine a start has once failed for no reason of the program's (one of the
// suite's starts, in a fresh prefix), so a failed start is tried again a few
// times before it counts.
DWORD start_process(const std::wstring& application, std::wstring& command_line, const std::wstring& directory,
                    STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  constexpr int kAttempts = 5;
  DWORD error = 0;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         directory.c_str(), &startup, &process)) {
      return 0;
    }
    error = ::GetLastError();
    if (attempt < kAttempts) ::Sleep(200 * attempt);
  }
  return error != 0 ? error : ERROR_GEN_FAILURE;  // a failure never reads as a start
}

// The captured stream read back as text, as a text-mode reader sees it: a
// program's console lines end in CR LF here, and each becomes "\n".
std::string slurp(HANDLE file) {
  std::string bytes;
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  ::CloseHandle(file);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
  }
  return text;
}

#else

std::string slurp(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  std::fclose(file);
  return text;
}

#endif

}  // namespace

#ifdef _WIN32

ProgramRun run_program(const std::string& program, const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args, const char* stdout_path) {
  const std::wstring application = std::filesystem::absolute(std::filesystem::path(program)).wstring();
  std::wstring command_line = quoted(application);
  for (const std::string& arg : args) command_line += L" " + quoted(std::filesystem::path(arg).wstring());
  const std::wstring directory = std::filesystem::absolute(working_dir).wstring();

  SECURITY_ATTRIBUTES attributes = inheritable();
  const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                     OPEN_EXISTING, 0, nullptr);
  const HANDLE err = capture_file();
  const HANDLE out = stdout_path != nullptr
                         ? ::CreateFileW(std::filesystem::path(stdout_path).wstring().c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING, 0, nullptr)
                         : capture_file();
  if (out == INVALID_HANDLE_VALUE) throw std::runtime_error(std::string("cannot open ") + stdout_path);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  ProgramRun run;
  std::string start_failure;
  const DWORD start_error = start_process(application, command_line, directory, startup, process);
  if (start_error == 0) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  } else {
    run.status = 127;  // as a shell says of a program it cannot start
    start_failure = "(not started: CreateProcessW failed with error " + std::to_string(start_error) + ")\n";
  }
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  if (stdout_path != nullptr) {
    ::CloseHandle(out);
  } else {
    run.out = slurp(out);
  }
  run.err = slurp(err) + start_failure;
  return run;
}

#else

StartedProgram::StartedProgram(const std::string& program, const std::filesystem::path& working_dir,
                               const std::vector<std::string>& args, const char* stdout_path)
    : out_(std::tmpfile()), err_(std::tmpfile()) {
  if (out_ == nullptr || err_ == nullptr) throw std::runtime_error("no scratch file for the program's output");
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(working_dir.c_str()) != 0) ::_exit(126);
    const int target = stdout_path != nullptr ? ::open(stdout_path, O_WRONLY) : ::fileno(out_);
    if (target < 0) ::_exit(126);
    ::dup2(target, STDOUT_FILENO);
    ::dup2(::fileno(err_), STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("cannot start " + program);
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) wait();
}

void StartedProgram::send(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);  // an ended program not yet waited for takes it and does nothing
}

ProgramRun StartedProgram::wait() {
  int wait_status = 0;
  ::waitpid(pid_, &wait_status, 0);
  pid_ = -1;
  ProgramRun run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  run.out = slurp(out_);
  run.err = slurp(err_);
  out_ = err_ = nullptr;
  return run;
}

ProgramRun run_program(const std::string& program, const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args, const char* stdout_path) {
  return StartedProgram(program, working_dir, args, stdout_path).wait();
}

#endif

ProgramRun run_pelnor(const std::filesystem::path& working_dir, const std::vector<std::string>& args,
                      const char* stdout_path) {
  return run_program(PELNOR_EXE, working_dir, args, stdout_path);
}

std::string banner() {
  return "Pelnor - graphic libraries to Apple II hi-res files for ProDOS\n"
         "Copyright (c) 2026 the Pelnor authors\n";
}

}  // namespace pelnor::testing
