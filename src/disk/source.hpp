// A SOURCE: the files one subdirectory of the volume is made from. A
// converted folder gives its regular files, by name (links in it are left
// out); a library is converted in memory and gives the converter's files in
// the order it makes them. Either way, the identities of the host files read
// are kept, so that nothing is ever written over them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "disk/file_kind.hpp"
#include "fs/prodos/prodos_date.hpp"
#include "io/host_files.hpp"

namespace pelnor::disk {

// No set: a file that is no sheet nor any sheet's graphic's.
inline constexpr std::size_t kNoSet = static_cast<std::size_t>(-1);

struct SourceFile {
  std::string name;  // as the host or the converter named it
  Bytes bytes;
  Seconds time;      // its modification time
  // The set (0 for SET.A, in set order) whose sheet, or whose graphic's
  // picture copy, .RAG or .RAX, this is: a set's files stay together on
  // one volume of a split set.
  std::size_t set = kNoSet;
};

// What the image will not hold of a SOURCE, and what to do: said on
// standard error (status 0) when files of kind `about` go on the image,
// always when it has none.
struct SourceNote {
  std::string text;
  std::optional<FileKind> about;
};

// A library's graphic under names other than the converter's (which would
// share its files with another graphic's, or give it none).
struct GraphicRename {
  std::size_t graphic = 0;  // its number in the library, from 1
  std::string copy;         // its picture copy's name
  std::string stem;         // its .RAG and .RAX files' stem
  bool copy_renamed = false;
  bool stem_renamed = false;
  bool had_name = true;     // false: made from the library and its number
  std::string why;          // "MY.CAT is graphic 1's", "no name: there is no ART.NAM"
};

struct Source {
  std::string argument;   // as given on the command line
  std::string base_name;  // the last path component of the folder or library, no extension
  std::filesystem::path base_path;  // the folder or library path, no extension: where NAME.po goes beside
  Seconds time;           // the folder's modification time, or the run's start
  std::vector<SourceFile> files;
  std::vector<std::string> left_out;  // folder entries that are not regular files
  std::vector<SourceNote> notes;
  std::vector<GraphicRename> renames;
  std::vector<FileIdentity> inputs;   // every host file read for it
};

// One reason a SOURCE cannot be used, and what it is about: a file of the
// folder by its host path, or (when empty) the SOURCE itself.
struct SourceFailure {
  std::string what;
  std::string reason;
};

struct SourceLoad {
  std::optional<Source> source;
  std::vector<SourceFailure> failures;  // non-empty when source is empty
};

// Loads the SOURCE `argument`: an existing directory is a folder, anything
// else a library. `now` dates a library's files; `fixed_time`, when given
// (SOURCE_DATE_EPOCH), dates everything.
SourceLoad load_source(const std::string& argument, Seconds now, std::optional<Seconds> fixed_time);

// The two kinds, for load_source. A folder is taken by its path, and each of
// its files opened by the path the listing gives, never through a narrow
// string (on Windows that would lose every name outside the code page).
SourceLoad load_folder(const std::filesystem::path& folder, std::optional<Seconds> fixed_time);
SourceLoad load_library(const std::string& argument, Seconds time);

}  // namespace pelnor::disk
