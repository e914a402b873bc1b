// A converted folder on the host: its regular files, each read whole in
// binary mode, in byte order of their names and then set by set
// (folder_sets.hpp). Anything else in it (a directory, a
// device, a symbolic link even to a file) is named as left out; the
// converter never makes such entries, and a link could lead anywhere. Each
// file is opened without following a link, so one swapped in after the
// listing is refused too.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "disk/folder_sets.hpp"
#include "disk/host_read.hpp"
#include "fs/prodos/layout.hpp"
#include "disk/source.hpp"
#include "fs/prodos/volume_writer.hpp"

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
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
      source.left_out.push_back(path.filename().string());
      continue;
    }
    HostRead read = read_regular_path(path, kMaxEof, "a ProDOS file holds");
    if (read.too_large) {
      load.failures.push_back(
          {path.string(), file_size_problem(read.size) + ": no ProDOS file holds it; move it out of the folder"});
      continue;
    }
    if (!read.problem.empty()) {
      load.failures.push_back({{}, path.filename().string() + " " + read.problem});
      continue;
    }
    source.inputs.push_back(read.identity);
    SourceFile file{path.filename().string(), std::move(read.bytes), {}};
    file.time = fixed_time.value_or(host_modification_time(path).value_or(source.time));
    source.files.push_back(std::move(file));
  }
  if (!load.failures.empty()) return load;
  arrange_sets(source);
  load.source = std::move(source);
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
