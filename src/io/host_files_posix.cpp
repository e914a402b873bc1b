// The host file system on POSIX systems: descriptors, openat() relative to a
// folder held open, device and inode numbers for a folder's identity.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/host_files.hpp"

namespace pelnor {

namespace {

// A folder opened only to name files relative to it: O_SEARCH where the
// system has it (no read permission needed), else read-only.
#ifdef O_SEARCH
constexpr int kFolderAccess = O_SEARCH;
#else
constexpr int kFolderAccess = O_RDONLY;
#endif

template <typename Call>
auto retry_interrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

bool is_path_separator(char c) { return c == '/'; }

bool is_device_name(std::string_view) { return false; }

std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash + 1));
}

int open_input_file(const std::string& path) {
  return retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
}

bool path_exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

long read_bytes(int fd, std::uint8_t* data, std::size_t size) {
  return retry_interrupted([&] { return static_cast<long>(::read(fd, data, size)); });
}

long write_bytes(int fd, const std::uint8_t* data, std::size_t size) {
  const long written = retry_interrupted([&] { return static_cast<long>(::write(fd, data, size)); });
  return written == 0 ? -1 : written;
}

bool close_file(int fd) {
  // A failed close leaves the descriptor closed on Linux: never retry it.
  return ::close(fd) == 0;
}

void make_folder(const std::string& path) { ::mkdir(path.c_str(), 0777); }

bool open_folder(const std::string& path, HostFolder& folder) {
  folder.fd = retry_interrupted(
      [&] { return ::open(path.c_str(), kFolderAccess | O_DIRECTORY | O_CLOEXEC); });
  if (folder.fd < 0) return false;
  folder.path = path;
  return true;
}

void close_folder(HostFolder& folder) {
  if (folder.fd >= 0) ::close(folder.fd);
  folder = HostFolder{};
}

bool is_same_folder(const HostFolder& folder, const std::string& path) {
  struct stat held;
  struct stat named;
  if (::fstat(folder.fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

namespace {

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

FileIdentity identify_open_file(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 ? identity_of(info) : FileIdentity{};
}

FileIdentity identify_file_in(const HostFolder& folder, const char* name) {
  struct stat info;
  return ::fstatat(folder.fd, name, &info, 0) == 0 ? identity_of(info) : FileIdentity{};
}

int create_file_in(const HostFolder& folder, const char* name) {
  return retry_interrupted([&] {
    return ::openat(folder.fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  });
}

void remove_file_in(const HostFolder& folder, const char* name) { ::unlinkat(folder.fd, name, 0); }

}  // namespace pelnor
