#include "disk/set_files.hpp"

#include <algorithm>

#include "driver/set_letters.hpp"
#include "io/memory_folder.hpp"
#include "io/output_file.hpp"
#include "picture/compressed_bitmap.hpp"
#include "picture/picture_bitmap.hpp"
#include "picture/picture_copy.hpp"
#include "sheet/screen_image.hpp"

namespace pelnor::disk {

namespace {

std::vector<SetPlace> make_places() {
  std::vector<SetPlace> places;
  SetLetterSequence sequence;
  std::size_t first = 1;
  for (int letter = next_set_letter(sequence); letter != kNoMoreSets; letter = next_set_letter(sequence)) {
    const auto size = static_cast<std::size_t>(sequence.set_size);
    places.push_back({static_cast<char>(letter), size, first});
    first += size;
  }
  return places;
}

}  // namespace

const std::vector<SetPlace>& set_places() {
  static const std::vector<SetPlace> places = make_places();
  return places;
}

std::optional<std::size_t> set_of_sheet_name(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper.size() != 5 || !upper.starts_with("SET.")) return std::nullopt;
  const char letter = upper[4];
  const std::vector<SetPlace>& places = set_places();
  for (std::size_t set = 0; set < places.size(); ++set) {
    if (places[set].letter == letter) return set;
  }
  return std::nullopt;
}

std::string sheet_name(std::size_t set) { return std::string("SET.") + set_places().at(set).letter; }

Bytes sheet_of(const std::vector<GraphicRecord>& graphics) {
  ScreenImage screen{};
  clear_screen(screen);
  for (std::size_t slot = 0; slot < graphics.size() && slot < kSlotCount; ++slot) {
    place_graphic(screen, graphics[slot], static_cast<int>(slot));
  }
  return Bytes(screen.begin(), screen.end());
}

// The converse of place_graphic: a slot's pixel is ink exactly where it is dark.
GraphicRecord graphic_in_slot(const Bytes& sheet, std::size_t slot) {
  GraphicRecord record{};
  if (sheet.size() != kScreenImageSize || slot >= kSlotCount) return record;
  const SlotPosition corner = slot_positions[slot];
  for (int row = 0; row < kGraphicHeight; ++row) {
    const int line = row_offsets[static_cast<std::size_t>(corner.y + row)];
    for (int x = 0; x < kGraphicWidth; ++x) {
      const int screen_x = corner.x + x;
      const std::uint8_t byte = sheet[static_cast<std::size_t>(line + screen_x / kPixelsPerScreenByte)];
      const bool lit = ((byte >> (screen_x % kPixelsPerScreenByte)) & 1) != 0;
      if (!lit) record[static_cast<std::size_t>(row * kGraphicRowBytes + x / 8)] |= bit_masks[x % 8];
    }
  }
  return record;
}

bool is_all_ink(const GraphicRecord& record) {
  return std::all_of(record.begin(), record.end(), [](std::uint8_t byte) { return byte == 0xFF; });
}

std::vector<NamedBytes> graphic_files(const GraphicRecord& record, const std::string& copy_name,
                                      const std::string& stem) {
  MemoryFolder folder;
  OutputDirectory dir;
  dir.memory = &folder;
  PictureBitmap bitmap{};
  // Into memory nothing fails: the writers only fail on a host folder.
  write_picture_copy(dir, copy_name.c_str(), record);
  write_picture_bitmap(dir, stem.c_str(), record, bitmap);
  write_compressed_bitmap(dir, stem.c_str(), record, bitmap);
  std::vector<NamedBytes> files;
  for (MemoryFile& file : folder.files) files.push_back({std::move(file.name), std::move(file.bytes)});
  return files;
}

}  // namespace pelnor::disk
