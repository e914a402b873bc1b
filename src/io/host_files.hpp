// The host file system, as the converter needs it: the one place where the
// programs call the platform. host_files_posix.cpp serves Linux, macOS and
// the BSDs; host_files_windows.cpp serves Windows. Everything else in the
// project goes through these functions (or the standard library).
//
// Files are plain descriptors. Inputs open read-only, outputs write-only,
// created if absent and truncated if present, as ordinary read-write files;
// both in binary mode, so bytes reach the disk exactly as built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor {

// A folder held open while files are made in it. On POSIX systems the
// files are created relative to its descriptor, so the folder stays the
// same one even if its path is renamed meanwhile; elsewhere by its path.
struct HostFolder {
  int fd = -1;
  std::string path;
  bool is_open() const { return !path.empty() || fd >= 0; }
};

// True for the characters that end a path component: '/', and on Windows
// also '\' and the drive colon ("C:ART.DAT").
bool is_path_separator(char c);

// The folder part of a path, separator kept ("LIBS/" of "LIBS/ART.DAT"),
// or "." for a bare file name.
std::string folder_of(std::string_view path);

// True for a name the system keeps for a device in every folder (Windows:
// CON, NUL, COM1, ... with any extension); such a name never makes a file.
// Always false on POSIX systems.
bool is_device_name(std::string_view name);

// Opens an existing file for reading: a descriptor, or -1.
int open_input_file(const std::string& path);

// True when something (a file, a folder, a link) has this name.
bool path_exists(const std::string& path);

// Reads up to `size` bytes: the count read, 0 at the end, -1 on an error.
long read_bytes(int fd, std::uint8_t* data, std::size_t size);

// Writes up to `size` bytes: the count written (at least 1), or -1.
long write_bytes(int fd, const std::uint8_t* data, std::size_t size);

// Closes a descriptor: false when the close reports a failure (the data
// may not have reached the disk). The descriptor is gone either way.
bool close_file(int fd);

// Creates the folder if it is not there; whether it is there is for
// open_folder to tell.
void make_folder(const std::string& path);

// Opens an existing folder: false when the path is no folder that can be
// entered.
bool open_folder(const std::string& path, HostFolder& folder);
void close_folder(HostFolder& folder);

// True when `path` names the very folder that `folder` holds open (by its
// identity on the disk, not by its name, so a link to it counts too).
bool is_same_folder(const HostFolder& folder, const std::string& path);

// What makes a file itself on its disk, whatever names lead to it: the
// device and inode numbers, or the volume serial number and file index.
struct FileIdentity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; not known when the system cannot tell.
FileIdentity identify_open_file(int fd);

// The identity of the file `name` of the folder leads to (through a link,
// if it is one); not known when there is no such file.
FileIdentity identify_file_in(const HostFolder& folder, const char* name);

// Creates (or truncates) a file in the folder: a descriptor, or -1.
int create_file_in(const HostFolder& folder, const char* name);

// Removes a file of the folder; a failure is not reported.
void remove_file_in(const HostFolder& folder, const char* name);

}  // namespace pelnor
