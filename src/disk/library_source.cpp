// A library SOURCE, converted in memory by the converter's own run: the
// same files, bytes and order as pelnor writes into its folder, without
// touching the disk. The converter's failure lines become the reasons.
#include <filesystem>

#include "disk/source.hpp"
#include "driver/conversion_run.hpp"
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

}  // namespace

SourceLoad load_library(const std::string& argument, Seconds time) {
  SourceLoad load;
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
  source.files.reserve(folder.files.size());
  for (MemoryFile& file : folder.files) source.files.push_back({std::move(file.name), std::move(file.bytes), time});
  load.source = std::move(source);
  return load;
}

}  // namespace pelnor::disk
