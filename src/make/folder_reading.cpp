#include "make/folder_reading.hpp"

#include <algorithm>
#include <map>

#include "driver/set_letters.hpp"
#include "make/sheet_reading.hpp"
#include "make/sources.hpp"

namespace pelnor::make {

namespace {

constexpr std::uint16_t kSheetAddress = 0x2000;  // where a sheet is loaded: hi-res page 1

std::string sheet_name(int letter) { return std::string("SET.") + static_cast<char>(letter); }

bool is_sheet_file(const FolderFile& file) {
  return file.usable && file.size == kScreenImageSize && (!file.address || *file.address == kSheetAddress);
}

std::string sheet_wanted(const FolderFile& file) {
  return file.address ? "is not a sheet (a binary file of " + std::to_string(kScreenImageSize) + " bytes at $2000)"
                      : "is not a sheet (a file of " + std::to_string(kScreenImageSize) + " bytes)";
}

struct Sheet {
  ScreenImage image;
  int size;  // slots in use when full: 9, or 6 for sets X and Y
};

// The sheets in set order, up to the first missing one. A sheet after a
// gap cannot be placed in the order and fails the SOURCE. Of two files of
// one name (a foreign catalog may hold them), the first is the sheet.
bool read_sheets(const std::vector<FolderFile>& files, const ReadFolderFile& read, std::vector<Sheet>& sheets,
                 SourceOutcome& outcome) {
  std::map<std::string, const FolderFile*> by_name;
  for (const FolderFile& file : files) by_name.emplace(file.name, &file);
  SetLetterSequence letters;
  std::string missing;
  while (next_set_letter(letters) != kNoMoreSets) {
    const std::string name = sheet_name(letters.letter);
    const auto found = by_name.find(name);
    const FolderFile* file = found == by_name.end() ? nullptr : found->second;
    if (file == nullptr) {
      if (missing.empty()) missing = name;
      continue;
    }
    if (!missing.empty()) {
      outcome.failures.push_back({file->shown, "follows a missing " + missing + ", so its graphics have no place"});
      continue;
    }
    if (!is_sheet_file(*file)) {
      outcome.failures.push_back({file->shown, sheet_wanted(*file)});
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (!read(*file, bytes, outcome)) continue;
    Sheet sheet{{}, letters.set_size};
    std::copy(bytes.begin(), bytes.end(), sheet.image.begin());
    sheets.push_back(sheet);
  }
  return outcome.failures.empty();
}

struct PictureCopy {
  std::string name;
  bool claimed = false;
};
using CopiesByRecord = std::map<GraphicRecord, std::vector<PictureCopy>>;

// Every picture copy (576 bytes ending FF FF FF FF), by its record; each
// record's copies in the order of `files`.
bool read_copies(const std::vector<FolderFile>& files, const ReadFolderFile& read, CopiesByRecord& copies,
                 SourceOutcome& outcome) {
  for (const FolderFile& file : files) {
    if (!file.usable || file.size != kPaddedClipArtSize) continue;
    std::vector<std::uint8_t> bytes;
    if (!read(file, bytes, outcome)) continue;
    if (is_picture_copy(bytes)) copies[record_of(bytes)].push_back({file.name});
  }
  return outcome.failures.empty();
}

// The name of the first copy of the record no graphic has taken yet; when
// all are taken, the first again (the same graphic twice, most likely under
// one name); empty when there is no copy of it.
std::string take_name(CopiesByRecord& copies, const GraphicRecord& record) {
  const auto it = copies.find(record);
  if (it == copies.end()) return {};
  for (PictureCopy& copy : it->second) {
    if (!copy.claimed) {
      copy.claimed = true;
      return copy.name;
    }
  }
  return it->second.front().name;
}

std::size_t unclaimed(const CopiesByRecord& copies, const GraphicRecord& record) {
  const auto it = copies.find(record);
  if (it == copies.end()) return 0;
  return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(),
                                                [](const PictureCopy& copy) { return !copy.claimed; }));
}

// Every slot of every sheet is a graphic, except at the end of the last
// sheet: there an empty slot and a graphic all ink look the same. The
// sheet's first slot is always a graphic (no sheet is written empty); the
// dark slots after its last graphic that is not all ink are graphics only
// as far as unclaimed all-ink picture copies name them, and empty beyond.
void read_back_graphics(const std::vector<Sheet>& sheets, CopiesByRecord& copies, SourceOutcome& outcome) {
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    const Sheet& sheet = sheets[s];
    std::vector<GraphicRecord> slots;
    for (int slot = 0; slot < sheet.size; ++slot) slots.push_back(graphic_in_slot(sheet.image, slot));
    std::size_t definite = slots.size();
    if (s + 1 == sheets.size()) {
      while (definite > 1 && is_all_ink(slots[definite - 1])) --definite;
    }
    for (std::size_t k = 0; k < definite; ++k) outcome.graphics.push_back({slots[k], take_name(copies, slots[k])});
    if (definite == slots.size()) continue;
    const std::size_t trailing = std::min(slots.size() - definite, unclaimed(copies, slots[definite]));
    for (std::size_t k = 0; k < trailing; ++k) {
      outcome.graphics.push_back({slots[definite + k], take_name(copies, slots[definite + k])});
    }
  }
}

}  // namespace

bool marks_converted_folder(const FolderFile& file) {
  return file.name == kFirstSheet || (sheet_set(file.name) && is_sheet_file(file));
}

std::optional<std::size_t> sheet_set(const std::string& name) {
  SetLetterSequence letters;
  for (std::size_t set = 0; next_set_letter(letters) != kNoMoreSets; ++set) {
    if (name == sheet_name(letters.letter)) return set;
  }
  return std::nullopt;
}

void sort_by_name(std::vector<FolderFile>& files) {
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
}

const FolderFile* find_file(const std::vector<FolderFile>& files, const std::string& name) {
  const auto it = std::lower_bound(files.begin(), files.end(), name,
                                   [](const FolderFile& file, const std::string& n) { return file.name < n; });
  return it != files.end() && it->name == name ? &*it : nullptr;
}

ConvertedReading read_converted_files(const std::vector<FolderFile>& files, const ReadFolderFile& read) {
  ConvertedReading reading;
  std::vector<Sheet> sheets;
  CopiesByRecord copies;
  if (!read_sheets(files, read, sheets, reading.outcome) || !read_copies(files, read, copies, reading.outcome)) {
    return reading;
  }
  read_back_graphics(sheets, copies, reading.outcome);
  reading.sheets = sheets.size();
  reading.named = static_cast<std::size_t>(std::count_if(reading.outcome.graphics.begin(), reading.outcome.graphics.end(),
                                                         [](const MadeGraphic& g) { return !g.name.empty(); }));
  return reading;
}

std::string converted_text(const ConvertedReading& reading) {
  const std::size_t graphics = reading.outcome.graphics.size();
  return std::to_string(reading.sheets) + (reading.sheets == 1 ? " sheet, " : " sheets, ") + std::to_string(graphics) +
         (graphics == 1 ? " graphic" : " graphics") + " (" + std::to_string(reading.named) +
         " named from picture copies)";
}

GraphicRecord record_of(const std::vector<std::uint8_t>& bytes) {
  GraphicRecord record;
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

}  // namespace pelnor::make
