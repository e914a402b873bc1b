// The host file system on Windows: the C runtime's descriptors in binary
// mode, files named by the folder's path, and the volume serial number with
// the file index for a file's identity.
//
// Windows drops trailing dots from names ("STAR." would become "STAR"), and
// picture names often end in dots. Output files are therefore named through
// the folder's full path with the \\?\ prefix, which turns that rewriting
// off, so every file keeps exactly the name it has on other systems.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <cctype>
#include <climits>

#include "io/host_files.hpp"

namespace pelnor {

namespace {

// One read or write moves at most this much: the runtime counts in unsigned int.
constexpr std::size_t kLargestTransfer = INT_MAX;

// Names Windows keeps for devices in every folder, whatever the extension:
// a file "CON" or "NUL.RAG" would be the console or nothing at all.
constexpr std::array<const char*, 22> kDeviceNames{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The full path of `path` in the form Windows takes literally: "\\?\C:\..."
// or "\\?\UNC\server\share\..."; empty when it cannot be made.
std::string literal_path(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  DWORD length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  if (full.rfind("\\\\?\\", 0) == 0) return full;
  if (full.rfind("\\\\", 0) == 0) return "\\\\?\\UNC\\" + full.substr(2);
  return "\\\\?\\" + full;
}

// The path of a file of the folder. One buffer serves every call: it grows
// to its size with the first file, and nothing is allocated per file after.
const std::string& path_in(const HostFolder& folder, const char* name) {
  static std::string path;
  path.assign(folder.path);
  if (!path.empty() && !is_path_separator(path.back())) path += '\\';
  path += name;
  return path;
}

FileIdentity identify_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info) == 0) return FileIdentity{};
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return FileIdentity{true, info.dwVolumeSerialNumber, index};
}

// Opens the file or folder only to ask what it is (no access to its data).
FileIdentity identify_path(const std::string& path) {
  const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileIdentity{};
  const FileIdentity identity = identify_handle(handle);
  ::CloseHandle(handle);
  return identity;
}

}  // namespace

bool is_path_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

bool is_device_name(std::string_view name) {
  std::string stem;
  for (const char c : name.substr(0, name.find('.'))) {
    stem += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const char* device : kDeviceNames) {
    if (stem == device) return true;
  }
  return false;
}

std::string folder_of(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && !is_path_separator(path[end - 1])) --end;
  if (end == 0) return ".";
  return std::string(path.substr(0, end));
}

int open_input_file(const std::string& path) {
  return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool path_exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long read_bytes(int fd, std::uint8_t* data, std::size_t size) {
  const unsigned int chunk = static_cast<unsigned int>(size < kLargestTransfer ? size : kLargestTransfer);
  return ::_read(fd, data, chunk);
}

long write_bytes(int fd, const std::uint8_t* data, std::size_t size) {
  const unsigned int chunk = static_cast<unsigned int>(size < kLargestTransfer ? size : kLargestTransfer);
  const int written = ::_write(fd, data, chunk);
  return written <= 0 ? -1 : written;
}

bool close_file(int fd) { return ::_close(fd) == 0; }

void make_folder(const std::string& path) { ::_mkdir(path.c_str()); }

bool open_folder(const std::string& path, HostFolder& folder) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  const std::string full = literal_path(path);
  if (full.empty()) return false;
  folder.fd = -1;
  folder.path = full;
  return true;
}

void close_folder(HostFolder& folder) { folder = HostFolder{}; }

bool is_same_folder(const HostFolder& folder, const std::string& path) {
  const FileIdentity held = identify_path(folder.path);
  return held.known && held == identify_path(path);
}

FileIdentity identify_open_file(int fd) {
  const intptr_t handle = ::_get_osfhandle(fd);
  if (handle == -1) return FileIdentity{};
  return identify_handle(reinterpret_cast<HANDLE>(handle));
}

FileIdentity identify_file_in(const HostFolder& folder, const char* name) {
  return identify_path(path_in(folder, name));
}

int create_file_in(const HostFolder& folder, const char* name) {
  if (is_device_name(name)) return -1;
  return ::_open(path_in(folder, name).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}

void remove_file_in(const HostFolder& folder, const char* name) {
  ::_unlink(path_in(folder, name).c_str());
}

}  // namespace pelnor
