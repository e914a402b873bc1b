// --extract: every readable file of the volume into DIR, subdirectories as
// folders. The names come from the image, which is untrusted: the reader
// passes only legal ProDOS names (letters, digits and '.', starting with a
// letter), so no path can leave DIR; an existing link or folder in a file's
// place is refused rather than followed or replaced, and so is a name that
// the host keeps for a device (CON, NUL, ... on Windows), and a name the host
// takes for one already extracted.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "disk/disk_run.hpp"
#include "disk/extract.hpp"
#include "disk/opened_image.hpp"
#include "io/host_files.hpp"

namespace pelnor::disk {

namespace {

namespace fs = std::filesystem;

fs::path host_path(const fs::path& dir, const std::string& image_path, const HostNaming& naming) {
  fs::path path = dir;
  std::size_t start = 1;  // past the leading '/'
  while (start <= image_path.size()) {
    std::size_t end = image_path.find('/', start);
    if (end == std::string::npos) end = image_path.size();
    const std::string name = image_path.substr(start, end - start);
    path /= naming ? naming(name) : name;
    start = end + 1;
  }
  return path;
}

// What this extraction has made, to tell when the host takes a second name
// of the image for one already used (STAR and STAR. are one file on
// Windows). Paths are compared as written, and by identity on the disk for
// one that exists; files are first narrowed down by size and modification
// time as the host keeps them, so that extracting over an earlier
// extraction does not compare every file with every other.
class Made {
 public:
  bool has_file(const fs::path& path) const {
    if (paths_.count(path.lexically_normal()) != 0) return true;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
    const auto stamp = stamp_of(path);
    if (!stamp) return any_equivalent(path, all_files_);
    const auto found = files_.find(*stamp);
    return found != files_.end() && any_equivalent(path, found->second);
  }
  bool has_folder(const fs::path& path) const {
    if (paths_.count(path.lexically_normal()) != 0) return true;
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error)) && any_equivalent(path, folders_);
  }
  void add_file(const fs::path& path) {
    paths_.insert(path.lexically_normal());
    all_files_.push_back(path);
    if (const auto stamp = stamp_of(path)) files_[*stamp].push_back(path);
  }
  void add_folder(const fs::path& path) {
    paths_.insert(path.lexically_normal());
    folders_.push_back(path);
  }

 private:
  using Stamp = std::pair<std::uintmax_t, fs::file_time_type>;

  static std::optional<Stamp> stamp_of(const fs::path& path) {
    std::error_code size_error;
    std::error_code time_error;
    const std::uintmax_t size = fs::file_size(path, size_error);
    const fs::file_time_type time = fs::last_write_time(path, time_error);
    if (size_error || time_error) return std::nullopt;
    return Stamp{size, time};
  }
  static bool any_equivalent(const fs::path& path, const std::vector<fs::path>& made) {
    for (const fs::path& other : made) {
      std::error_code error;
      if (fs::equivalent(path, other, error)) return true;
    }
    return false;
  }

  std::set<fs::path> paths_;  // lexically normal
  std::map<Stamp, std::vector<fs::path>> files_;
  std::vector<fs::path> all_files_;  // for a file whose stamp cannot be read
  std::vector<fs::path> folders_;
};

constexpr const char* kTaken = "another file of the image already has this name here";

// Gives an empty string when the folder exists (made now or before) and is a real folder.
std::string make_folder(const fs::path& path) {
  if (is_device_name(path.filename().string())) return "is a device name on this system";
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_directory(status)) return {};
  if (fs::exists(status)) return "is in the way: not a folder";
  fs::create_directory(path, error);
  return error ? "cannot be made: " + error.message() : std::string();
}

std::string write_file(const fs::path& path, const Bytes& bytes) {
  if (is_device_name(path.filename().string())) return "is a device name on this system";
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) return "is in the way: not a plain file";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot be created";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out.fail()) return {};
  fs::remove(path, error);
  return "cannot be written";
}

bool below_any(const std::string& path, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (path.rfind(folder, 0) == 0) return true;
  }
  return false;
}

}  // namespace

Extraction extract_entries(const Catalog& catalog, const std::uint8_t* blocks, const fs::path& dir,
                           Console& console, const HostNaming& naming) {
  Extraction done;
  Made made;
  std::vector<std::string> refused;  // folders not made: nothing goes below them
  for (const CatalogEntry& entry : catalog.entries) {
    if (!entry.readable || below_any(entry.path, refused)) continue;
    const fs::path path = host_path(dir, entry.path, naming);
    std::string problem;
    if (entry.is_directory()) {
      problem = made.has_folder(path) ? kTaken : make_folder(path);
      if (problem.empty()) made.add_folder(path);
    } else {
      problem = made.has_file(path) ? kTaken : write_file(path, file_bytes(entry, blocks));
      if (problem.empty()) made.add_file(path);
    }
    if (!problem.empty()) {
      console.fail(path.string(), problem);
      done.failed = true;
      if (entry.is_directory()) refused.push_back(entry.path + "/");
    } else if (!entry.is_directory()) {
      ++done.files;
    }
  }
  return done;
}

int run_extract(const Options& options, Console& console) {
  const OpenedImage image = open_image(options.image, console);
  bool failed = report_problems(options.image, image.catalog, true, console) != 0;
  if (!image.readable) return 1;
  const fs::path dir(options.dir);
  std::error_code error;
  fs::create_directories(dir, error);
  if (!fs::is_directory(dir, error)) {
    console.fail(options.dir, "cannot be made a folder");
    return 1;
  }
  const Extraction done = extract_entries(image.catalog, image.blocks, dir, console);
  console.say(options.image + ": " + std::to_string(done.files) + " files extracted into " + options.dir);
  return failed || done.failed ? 1 : 0;
}

}  // namespace pelnor::disk
