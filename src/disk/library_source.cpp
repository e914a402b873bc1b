// A library SOURCE, converted in memory by the converter's own run: the
// same files, bytes and order as pelnor writes into its folder, without
// touching the disk. The converter's failure lines become the reasons.
#include <filesystem>
#include <optional>

#include "disk/source.hpp"
#include "driver/conversion_run.hpp"
#include "driver/library_paths.hpp"
#include "io/memory_folder.hpp"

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
  source.files.reserve(folder.files.size());
  for (MemoryFile& file : folder.files) source.files.push_back({std::move(file.name), std::move(file.bytes), time});
  load.source = std::move(source);
  return load;
}

}  // namespace pelnor::disk
