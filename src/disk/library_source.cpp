// A library SOURCE. The converter's own run, into memory, decides whether
// it can be used (its failure lines become the reasons); the files are then
// made from the library's records by the converter's own code, without
// touching the disk: set by set, each sheet as pelnor draws it, then each
// placed graphic's picture copy, .RAG and .RAX, under names of its own
// (graphic_names.hpp). Where pelnor would give a graphic's files to a later
// graphic of the same name, or none to a graphic without a name, the image
// holds them all; a library whose names are distinct gives exactly
// pelnor's files, in pelnor's order.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "disk/graphic_names.hpp"
#include "disk/set_files.hpp"
#include "disk/source.hpp"
#include "driver/conversion_run.hpp"
#include "driver/library_paths.hpp"
#include "driver/set_letters.hpp"
#include "io/input_file.hpp"
#include "io/memory_folder.hpp"
#include "library/records.hpp"
#include "picture/picture_name.hpp"

namespace pelnor::disk {

namespace {

// "Unable to read ART.DAT.\n" -> "Unable to read ART.DAT"
std::vector<std::string> failure_reasons(const std::string& text) {
  std::vector<std::string> reasons;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '.') line.pop_back();
    if (!line.empty()) reasons.push_back(line);
    start = end + 1;
  }
  return reasons;
}

// A data or name file that is there but no regular file (a FIFO, a device,
// a folder) would block the conversion or feed it without end: refused.
std::optional<SourceFailure> unreadable_input(const std::string& path) {
  const EntryInfo there = inspect_target(path);
  if (there.kind == EntryKind::missing || there.kind == EntryKind::regular) return std::nullopt;
  return SourceFailure{path, std::string(kind_text(there.kind)) + ", not a file"};
}

// Why a file of the library the conversion read cannot be read again: a
// graphic or a name must never go missing from the image unsaid.
std::optional<SourceFailure> unread(const std::string& path) {
  return SourceFailure{path, "cannot be read: " + last_host_error()};
}

// The whole records of the data file that the converter places (at most
// 291), read as it reads them: a trailing fragment is no graphic.
std::optional<SourceFailure> read_placed_graphics(const std::string& data_file, std::vector<GraphicRecord>& graphics) {
  const OpenedInput input = open_regular_file(data_file);
  if (!input.opened()) return unread(data_file);
  std::vector<std::uint8_t> bytes;
  const std::uint64_t limit = std::uint64_t{kGraphicsPerRun} * kGraphicRecordSize;
  const bool read = read_open_file(input.fd, input.size, limit, bytes);
  if (!read) {
    std::optional<SourceFailure> failure = unread(data_file);
    close_file(input.fd);
    return failure;
  }
  close_file(input.fd);
  graphics.assign(std::min<std::size_t>(bytes.size(), limit) / kGraphicRecordSize, GraphicRecord{});
  for (std::size_t i = 0; i < graphics.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * kGraphicRecordSize), kGraphicRecordSize,
                graphics[i].begin());
  }
  return std::nullopt;
}

// The picture names the converter gives the first `count` graphics, from
// the name file (fewer when it ends first, none without one).
std::optional<SourceFailure> read_picture_names(const std::string& name_file, std::size_t count,
                                                std::vector<std::string>& names) {
  const OpenedInput input = open_regular_file(name_file);
  if (!input.opened()) {
    if (input.kind == EntryKind::missing) return std::nullopt;
    return unread(name_file);
  }
  std::vector<std::uint8_t> bytes;
  const bool read = read_open_file(input.fd, input.size, std::uint64_t{count} * kNameRecordSize, bytes);
  if (!read) {
    std::optional<SourceFailure> failure = unread(name_file);
    close_file(input.fd);
    return failure;
  }
  close_file(input.fd);
  names = picture_names_of(bytes, count);
  return std::nullopt;
}

// Graphics past the last set: said rather than lost unseen.
std::optional<SourceNote> past_the_last_set(const LibraryPaths& paths) {
  const std::uint64_t count = inspect_target(paths.data_file).size / kGraphicRecordSize;
  const std::uint64_t placed = std::min<std::uint64_t>(count, kGraphicsPerRun);
  if (count == placed) return std::nullopt;
  const std::string range = count == placed + 1 ? "graphic " + std::to_string(count) + " is"
                                                : "graphics " + std::to_string(placed + 1) + "-" +
                                                      std::to_string(count) + " are";
  return SourceNote{range + " past the last set (SET." + kLastSetLetter +
                        ") and not on the image; pelnor-make --split -o PART " + paths.data_file +
                        " makes libraries of 291 graphics each",
                    std::nullopt};
}

// Why graphic `index` (from 0) has no picture name of its own.
std::string why_unnamed(const LibraryPaths& paths, const std::vector<std::string>& names, std::size_t index) {
  if (inspect_target(paths.name_file).kind == EntryKind::missing) return "no name: there is no " + paths.name_file;
  if (index >= names.size()) {
    const std::size_t held = names.size();
    return "no name: " + paths.name_file + " holds " + (held == 0 ? std::string("no") : std::to_string(held)) +
           (held == 1 ? " name" : " names");
  }
  if (names[index].empty()) return "no name: its name is empty";
  return "no name: its name gives \"" + names[index] + "\", no file name";
}

// The library's files as the image holds them: set by set, its sheet (the
// converter's bytes), then each graphic's picture copy, .RAG and .RAX,
// under names of its own (graphic_names.hpp).
std::optional<SourceFailure> make_files(Source& source, const LibraryPaths& paths, Seconds time) {
  std::vector<GraphicRecord> graphics;
  if (auto failure = read_placed_graphics(paths.data_file, graphics)) return failure;
  std::vector<std::string> names;
  if (auto failure = read_picture_names(paths.name_file, graphics.size(), names)) return failure;
  GraphicNames taken;
  const std::vector<SetPlace>& places = set_places();
  for (std::size_t set = 0; set < places.size() && places[set].first <= graphics.size(); ++set) {
    taken.reserve(sheet_name(set), "a sheet's");
  }
  for (std::size_t set = 0; set < places.size() && places[set].first <= graphics.size(); ++set) {
    const std::size_t first = places[set].first - 1;
    const std::size_t end = std::min(first + places[set].size, graphics.size());
    const std::vector<GraphicRecord> members(graphics.begin() + static_cast<std::ptrdiff_t>(first),
                                             graphics.begin() + static_cast<std::ptrdiff_t>(end));
    source.files.push_back({sheet_name(set), sheet_of(members), time, set});
    for (std::size_t i = first; i < end; ++i) {
      const bool named = i < names.size() && is_usable_picture_name(names[i]);
      const std::string wanted = named ? names[i] : made_picture_name(source.base_name, i + 1);
      const NameClaim copy = taken.claim_copy(wanted, i + 1);
      const NameClaim stem = taken.claim_stem(copy.name, i + 1);
      for (NamedBytes& file : graphic_files(graphics[i], copy.name, stem.name)) {
        source.files.push_back({std::move(file.name), std::move(file.bytes), time, set});
      }
      GraphicRename rename{i + 1, copy.name, stem.name, !named || copy.name != wanted, false, named, {}};
      rename.stem_renamed = !named || stem.name != wanted.substr(0, kStemMax);
      if (!named) {
        rename.why = why_unnamed(paths, names, i);
      } else {
        rename.why = rename.copy_renamed ? copy.taken : stem.taken;
      }
      if (rename.copy_renamed || rename.stem_renamed) source.renames.push_back(std::move(rename));
    }
  }
  return std::nullopt;
}

}  // namespace

SourceLoad load_library(const std::string& argument, Seconds time) {
  SourceLoad load;
  const LibraryPaths paths = derive_library_paths(argument);
  for (const std::string* path : {&paths.data_file, &paths.name_file}) {
    if (auto failure = unreadable_input(*path)) load.failures.push_back(std::move(*failure));
  }
  if (!load.failures.empty()) return load;
  MemoryFolder folder;
  const MemoryConversion run = convert_into_memory(argument, folder);
  if (run.status != 0) {
    for (std::string& reason : failure_reasons(run.failures)) load.failures.push_back({{}, std::move(reason)});
    if (load.failures.empty()) load.failures.push_back({{}, "the conversion failed"});
    return load;
  }
  Source source;
  source.argument = argument;
  source.base_path = run.base;
  source.base_name = std::filesystem::path(run.base).filename().string();
  if (source.base_name.empty()) source.base_name = "LIBRARY";
  source.time = time;
  for (const FileIdentity& input : run.inputs) {
    if (input.known) source.inputs.push_back(input);
  }
  if (std::optional<SourceNote> note = past_the_last_set(paths)) source.notes.push_back(std::move(*note));
  if (auto failure = make_files(source, paths, time)) {
    load.failures.push_back(std::move(*failure));
    return load;
  }
  load.source = std::move(source);
  return load;
}

}  // namespace pelnor::disk
