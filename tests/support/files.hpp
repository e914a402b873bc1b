// Scratch directories and whole-file helpers for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pelnor::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The path as the host takes it literally. Windows drops trailing dots from
// names (and std::filesystem then fails on them, even loops removing them)
// unless a path is "\\?\" and the full path; picture names often end in
// dots. Elsewhere the path as it is.
std::filesystem::path literal_path(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

// Every regular file below `dir` (recursively), by its path relative to `dir`.
std::map<std::string, Bytes> read_tree(const std::filesystem::path& dir);

// What stands at each path below `dir` (relative, '/' separators; links not
// followed): "file " and its bytes, "link to " and its target, "folder", or
// "other" (a FIFO or a device is never opened).
std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir);

Bytes concat(const std::vector<Bytes>& parts);

}  // namespace pelnor::testing
