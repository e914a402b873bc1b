#include "support/files.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace pelnor::testing {

std::filesystem::path literal_path(const std::filesystem::path& path) {
#ifdef _WIN32
  static const std::wstring prefix = L"\\\\?\\";
  const std::wstring given = path.wstring();
  if (given.compare(0, prefix.size(), prefix) == 0) return path;
  // The literal form takes "." and ".." as names: resolve them first.
  const std::wstring full = std::filesystem::absolute(path).lexically_normal().make_preferred().wstring();
  if (full.compare(0, 2, L"\\\\") == 0) return prefix + L"UNC" + full.substr(1);
  return prefix + full;
#else
  return path;
#endif
}

TempDir::TempDir() {
  // create_directory makes a new folder or reports that the name is taken,
  // so a name that another run took meanwhile is never shared.
  static std::mt19937_64 pick{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "pelnor-test-%012llx", static_cast<unsigned long long>(pick() >> 16));
    std::error_code failure;
    if (std::filesystem::create_directory(parent / name, failure)) {
      path_ = parent / name;
      return;
    }
    if (failure) break;
  }
  throw std::runtime_error("cannot make a scratch folder in " + parent.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(literal_path(path_), ignored);
}


void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(literal_path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(literal_path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> read_tree(const std::filesystem::path& dir) {
  std::map<std::string, Bytes> files;
  // Walked in the literal form, and named lexically: resolving a path would
  // drop trailing dots on Windows.
  const std::filesystem::path root = literal_path(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      std::string name = entry.path().generic_string().substr(root.generic_string().size());
      name.erase(0, name.find_first_not_of('/'));
      files[name] = read_file(entry.path());
    }
  }
  return files;
}

std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> seen;
  for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(dir).generic_string();
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) {
      seen[name] = "link to " + fs::read_symlink(path).string();
    } else if (fs::is_regular_file(status)) {
      const Bytes bytes = read_file(path);
      seen[name] = "file " + std::string(bytes.begin(), bytes.end());
    } else if (fs::is_directory(status)) {
      seen[name] = "folder";
    } else {
      seen[name] = "other";
    }
  }
  return seen;
}

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace pelnor::testing
