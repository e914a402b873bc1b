// --extract: every readable file of the volume into DIR, subdirectories as
// folders. The names come from the image, which is untrusted: the reader
// passes only legal ProDOS names (letters, digits and '.', starting with a
// letter), so no path can leave DIR; an existing link or folder in a file's
// place is refused rather than followed or replaced, and so is a name that
// the host keeps for a device (CON, NUL, ... on Windows).
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "disk/disk_run.hpp"
#include "disk/opened_image.hpp"
#include "io/host_files.hpp"

namespace pelnor::disk {

namespace {

namespace fs = std::filesystem;

fs::path host_path(const fs::path& dir, const std::string& image_path) {
  fs::path path = dir;
  std::size_t start = 1;  // past the leading '/'
  while (start <= image_path.size()) {
    std::size_t end = image_path.find('/', start);
    if (end == std::string::npos) end = image_path.size();
    path /= image_path.substr(start, end - start);
    start = end + 1;
  }
  return path;
}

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
  std::size_t files = 0;
  std::vector<std::string> refused;  // folders not made: nothing goes below them
  for (const CatalogEntry& entry : image.catalog.entries) {
    if (!entry.readable || below_any(entry.path, refused)) continue;
    const fs::path path = host_path(dir, entry.path);
    const std::string problem =
        entry.is_directory() ? make_folder(path) : write_file(path, file_bytes(entry, image.blocks));
    if (!problem.empty()) {
      console.fail(path.string(), problem);
      failed = true;
      if (entry.is_directory()) refused.push_back(entry.path + "/");
    } else if (!entry.is_directory()) {
      ++files;
    }
  }
  console.say(options.image + ": " + std::to_string(files) + " files extracted into " + options.dir);
  return failed ? 1 : 0;
}

}  // namespace pelnor::disk
