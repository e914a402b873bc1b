// A converted folder on the host: its regular files in byte order of their
// names, each read whole in binary mode. Anything else in it (a directory, a
// device) is named as left out; the converter never makes such entries.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "disk/image_file.hpp"
#include "disk/layout.hpp"
#include "disk/source.hpp"
#include "disk/volume_writer.hpp"

namespace pelnor::disk {

namespace {

namespace fs = std::filesystem;

// "LIBS/ART/" and "LIBS/ART" both give "LIBS/ART"; "." gives the folder's real name.
fs::path without_trailing_separator(const fs::path& argument) {
  fs::path path = argument;
  while (!path.has_filename() && path.has_parent_path() && path.parent_path() != path) path = path.parent_path();
  return path;
}

bool names_itself_by_dots(const fs::path& path) {
  const fs::path name = path.filename();
  return name.empty() || name == "." || name == "..";
}

// The folder under its own name: "." and ".." become its real path, so that
// the volume takes the folder's name and the image NAME.po goes beside the
// folder, not inside it where the next run would pack it too. Empty when
// there is no such name (the root, or a path that cannot be resolved).
fs::path named_folder(const fs::path& folder) {
  if (!names_itself_by_dots(folder)) return folder;
  std::error_code error;
  const fs::path real = fs::weakly_canonical(fs::absolute(folder, error), error);
  return error || real.filename().empty() ? fs::path() : real;
}

}  // namespace

SourceLoad load_folder(const fs::path& argument, std::optional<Seconds> fixed_time) {
  SourceLoad load;
  Source source;
  const fs::path folder = without_trailing_separator(argument);
  source.argument = argument.string();
  const fs::path named = named_folder(folder);
  source.base_name = named.empty() ? std::string("DISK") : named.filename().string();
  source.base_path = named.empty() ? folder : named;
  source.time = fixed_time.value_or(host_modification_time(folder).value_or(Seconds{}));
  std::error_code error;
  std::vector<fs::path> names;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path());
  }
  if (error) {
    load.failures.push_back({{}, "cannot list the folder: " + error.message()});
    return load;
  }
  std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  for (const fs::path& path : names) {
    if (!fs::is_regular_file(path, error)) {
      source.left_out.push_back(path.filename().string());
      continue;
    }
    // Sized before it is read, so that no huge file is taken into memory,
    // and again after, in case it grew meanwhile.
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > kMaxEof) {
      load.failures.push_back({path.string(), file_size_problem(size)});
      continue;
    }
    std::string problem;
    SourceFile file{path.filename().string(), read_host_file(path, problem), {}};
    if (!problem.empty()) {
      load.failures.push_back({{}, path.filename().string() + " " + problem});
      continue;
    }
    if (file.bytes.size() > kMaxEof) {
      load.failures.push_back({path.string(), file_size_problem(file.bytes.size())});
      continue;
    }
    file.time = fixed_time.value_or(host_modification_time(path).value_or(source.time));
    source.files.push_back(std::move(file));
  }
  if (load.failures.empty()) load.source = std::move(source);
  return load;
}

SourceLoad load_source(const std::string& argument, Seconds now, std::optional<Seconds> fixed_time) {
  std::error_code error;
  if (fs::is_directory(argument, error)) {
    SourceLoad load = load_folder(argument, fixed_time);
    if (load.source) load.source->argument = argument;
    return load;
  }
  return load_library(argument, fixed_time.value_or(now));
}

}  // namespace pelnor::disk
