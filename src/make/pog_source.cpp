// A New Print Shop SOURCE: the graphics of a .POG in file order, each named
// from the .PNM beside it as a library's graphics are from its .NAM.
#include <algorithm>
#include <cctype>

#include "clipart/pog_file.hpp"
#include "disk/host_read.hpp"
#include "driver/library_paths.hpp"
#include "io/host_files.hpp"
#include "make/clip_art_sources.hpp"
#include "make/names.hpp"
#include "make/sources.hpp"

namespace pelnor::make {

namespace {

std::string count_text(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool has_extension(const std::string& argument, const char* extension) {
  const std::string name = file_name_of(argument);
  const std::string wanted = extension;
  if (name.size() <= wanted.size()) return false;
  return std::equal(wanted.begin(), wanted.end(), name.end() - static_cast<std::ptrdiff_t>(wanted.size()),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) ==
                                                std::toupper(static_cast<unsigned char>(b)); });
}

std::string name_file_beside(const std::string& argument, const char* upper, const char* lower) {
  const std::string base(base_name_of(argument));
  std::string name = base + upper;
  if (path_exists(name)) return name;
  std::string other = base + lower;
  return path_exists(other) ? other : name;
}

// The names of a file's graphics from its name file (16-byte records), when
// there is one; a name file that is there and cannot be read fails the SOURCE.
bool read_names_beside(const std::string& name_file, std::vector<MadeGraphic>& graphics, SourceOutcome& outcome,
                       std::size_t& named) {
  if (inspect_target(name_file).kind == EntryKind::missing) return true;
  disk::HostRead names = disk::read_regular_file(name_file, kLargestInput, "the largest file read");
  if (names.identity.known) outcome.inputs.push_back(names.identity);
  if (!names.problem.empty()) {
    outcome.failures.push_back({name_file, names.problem});
    return false;
  }
  for (std::size_t k = 0; k < graphics.size() && (k + 1) * kNameRecordSize <= names.bytes.size(); ++k) {
    graphics[k].name = name_in_record(&names.bytes[k * kNameRecordSize]);
    if (!graphics[k].name.empty()) ++named;
  }
  return true;
}

SourceOutcome read_pog_source(const std::string& argument, const std::vector<std::uint8_t>& bytes) {
  SourceOutcome outcome;
  const clipart::PogReading reading = clipart::read_pog(bytes);
  if (!reading.problem.empty()) {
    outcome.failures.push_back({argument, reading.problem});
    return outcome;
  }
  for (const GraphicRecord& record : reading.graphics) outcome.graphics.push_back({record, {}});
  std::size_t named = 0;
  const std::string name_file = name_file_beside(argument, ".PNM", ".pnm");
  if (!read_names_beside(name_file, outcome.graphics, outcome, named)) return outcome;
  outcome.found = "New Print Shop file, " + count_text(outcome.graphics.size(), "graphic", "graphics") + " (" +
                  std::to_string(named) + " named)";
  if (reading.extra > 0) {
    outcome.found += ", " + count_text(reading.extra, "byte", "bytes") + " after the last graphic left out";
  }
  return outcome;
}

}  // namespace pelnor::make
