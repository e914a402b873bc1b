#include "view/view_file.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "clipart/gs_clip_art.hpp"
#include "clipart/pog_file.hpp"
#include "clipart/shp_file.hpp"
#include "driver/library_paths.hpp"
#include "io/host_files.hpp"
#include "io/input_file.hpp"
#include "library/library_files.hpp"
#include "library/records.hpp"
#include "picture/picture_copy.hpp"
#include "picture/picture_name.hpp"
#include "picture/run_code.hpp"
#include "sheet/screen_image.hpp"

namespace pelnor::view {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Rendering failure(FileKind kind, std::string error) {
  Rendering r;
  r.kind = kind;
  r.error = std::move(error);
  return r;
}

Rendering success(FileKind kind, Picture picture) {
  Rendering r;
  r.ok = true;
  r.kind = kind;
  r.picture = std::move(picture);
  return r;
}

std::string size_text(std::size_t size) { return std::to_string(size) + " bytes"; }

Rendering render_bitmap_file(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] == 0 || bytes[1] == 0 ||
      bytes.size() != 2 + static_cast<std::size_t>(bytes[0]) * bytes[1]) {
    return failure(FileKind::bitmap, "not a hi-res bitmap: " + size_text(bytes.size()) +
                                         " do not match its width and height");
  }
  return success(FileKind::bitmap, render_bitmap(bytes.data() + 2, bytes[0], bytes[1]));
}

Rendering render_compressed_file(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] == 0 || bytes[1] == 0) {
    return failure(FileKind::compressed_bitmap, "damaged: no width and height");
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytes[0]) * bytes[1]);
  const DecodeResult result = decode_runs(bytes.data() + 2, bytes.size() - 2, pixels.data(), pixels.size());
  if (result.status != DecodeStatus::ok) {
    return failure(FileKind::compressed_bitmap, std::string("damaged: ") + describe(result.status));
  }
  return success(FileKind::compressed_bitmap, render_bitmap(pixels.data(), bytes[0], bytes[1]));
}

// What keeps a file from being read, from what opening it found.
std::string unopened(const OpenedInput& input) {
  switch (input.kind) {
    case EntryKind::missing: return "no such file";
    case EntryKind::regular: return "cannot be read: " + last_host_error();
    case EntryKind::directory: return "is a directory";
    default: return std::string(kind_text(input.kind));
  }
}

// The names the converter would give the graphics: from the name file it
// would pair with this data file, as many as there are graphics (a longer
// file's rest is not read). A name file that is there but cannot be read
// gives `problem`: a picture drawn without its names would stand in for
// the one the user means to have, and could replace an earlier one.
std::vector<std::string> read_names(const std::string& data_path, std::size_t count, std::string& problem) {
  const std::string name_path = name_file_for(data_path);
  const OpenedInput input = open_regular_file(name_path);
  std::vector<std::string> names;
  if (!input.opened()) {
    if (input.kind != EntryKind::missing) problem = name_path + " " + unopened(input) + ": nothing drawn";
    return names;
  }
  std::vector<std::uint8_t> bytes;
  const bool read = read_open_file(input.fd, input.size, std::uint64_t{count} * kNameRecordSize, bytes);
  const std::string error = read ? std::string() : last_host_error();
  close_file(input.fd);
  if (!read) {
    problem = name_path + " cannot be read: " + error + ": nothing drawn";
    return names;
  }
  return picture_names_of(bytes, count);
}

// A contact sheet of records, labelled from the name file beside `path`.
Rendering render_records(FileKind kind, const std::string& path, const std::vector<const std::uint8_t*>& graphics) {
  std::string problem;
  const std::vector<std::string> names = read_names(path, graphics.size(), problem);
  if (!problem.empty()) return failure(kind, problem);
  return success(kind, render_contact_sheet(graphics, names));
}

Rendering render_library_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::size_t count = bytes.size() / kGraphicRecordSize;
  if (count == 0) return failure(FileKind::library, "holds no whole graphic (" + size_text(bytes.size()) + ")");
  std::vector<const std::uint8_t*> graphics;
  for (std::size_t n = 0; n < count; ++n) graphics.push_back(bytes.data() + n * kGraphicRecordSize);
  Rendering r = render_records(FileKind::library, path, graphics);
  if (const std::size_t rest = bytes.size() % kGraphicRecordSize; rest != 0) {
    r.notes.push_back("a trailing fragment of " + size_text(rest) + " is not drawn");
  }
  return r;
}

// A New Print Shop file: every record its header counts; a file short of
// them is damaged, and nothing is drawn (a sheet lacking graphics would
// stand in for the whole).
Rendering render_pog_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const clipart::PogReading reading = clipart::read_pog(bytes);
  if (!reading.problem.empty()) return failure(FileKind::new_print_shop, reading.problem);
  if (reading.graphics.empty()) return failure(FileKind::new_print_shop, "holds no graphic (its header counts 0)");
  std::vector<const std::uint8_t*> graphics;
  for (const GraphicRecord& record : reading.graphics) graphics.push_back(record.data());
  Rendering r = render_records(FileKind::new_print_shop, path, graphics);
  if (reading.extra > 0) r.notes.push_back(size_text(reading.extra) + " after the last graphic are not drawn");
  return r;
}

// A PrintMaster graphic in an 88 x 52 cell: centred, and cropped where it
// is larger (the viewer shows the file's pixels; pelnor-make fits them).
GraphicRecord cell_of(const clipart::ShpGraphic& graphic) {
  GraphicRecord record{};
  const int left = (kGraphicWidth - graphic.width) / 2;
  const int top = (kGraphicHeight - graphic.height) / 2;
  for (int y = 0; y < kGraphicHeight; ++y) {
    for (int x = 0; x < kGraphicWidth; ++x) {
      const int gx = x - left;
      const int gy = y - top;
      if (gx < 0 || gy < 0 || gx >= graphic.width || gy >= graphic.height || !graphic.ink(gx, gy)) continue;
      record[static_cast<std::size_t>(y * kGraphicRowBytes + x / 8)] |= bit_masks[static_cast<std::size_t>(x % 8)];
    }
  }
  return record;
}

Rendering render_shp_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const clipart::ShpReading reading = clipart::read_shp(bytes);
  if (!reading.problem.empty()) return failure(FileKind::printmaster, reading.problem);
  std::vector<GraphicRecord> cells;
  std::size_t cropped = 0;
  for (const clipart::ShpGraphic& graphic : reading.graphics) {
    cells.push_back(cell_of(graphic));
    if (graphic.width > kGraphicWidth || graphic.height > kGraphicHeight) ++cropped;
  }
  std::vector<const std::uint8_t*> graphics;
  for (const GraphicRecord& cell : cells) graphics.push_back(cell.data());
  Rendering r = render_records(FileKind::printmaster, path, graphics);
  if (cropped > 0) {
    r.notes.push_back(std::to_string(cropped) + (cropped == 1 ? " graphic larger" : " graphics larger") +
                      " than 88 x 52 drawn cropped to its cell");
  }
  return r;
}

// The Print Shop GS kind a host file's name keeps (CLOWN#F8C323), or the
// AppleDouble file beside it.
std::optional<clipart::GsKind> gs_kind_of(const std::string& path, std::size_t size) {
  const std::string name = file_name_of(path);
  if (const std::optional<clipart::TypedName> typed = clipart::typed_name(name)) {
    return clipart::gs_kind(typed->type, typed->aux, size);
  }
  if (size != clipart::kGsColourSize && size != clipart::kGsMonochromeSize) return std::nullopt;
  const std::string beside = path.substr(0, path.size() - name.size()) + clipart::kAppleDoublePrefix + name;
  const OpenedInput input = open_regular_file(beside);
  if (!input.opened()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::uint64_t kLargestAppleDouble = std::uint64_t{1} << 20;
  const bool read = read_open_file(input.fd, input.size, kLargestAppleDouble, bytes);
  close_file(input.fd);
  if (!read) return std::nullopt;
  const auto type = clipart::apple_double_type(bytes);
  return type ? clipart::gs_kind(type->first, type->second, size) : std::nullopt;
}

}  // namespace

InputFile read_input(const std::string& path) {
  InputFile file;
  const OpenedInput input = open_regular_file(path);
  file.identity = input.identity;
  if (!input.opened()) {
    file.problem = unopened(input);
    return file;
  }
  const std::string limit = "more than any file that can be drawn (" + std::to_string(kLargestInput) +
                            " bytes: a library of " + std::to_string(largest_drawable_library()) + " graphics)";
  if (input.size > kLargestInput) {
    file.problem = "too large: " + std::to_string(input.size) + " bytes, " + limit;
  } else if (!read_open_file(input.fd, input.size, kLargestInput, file.bytes)) {
    file.problem = "cannot be read: " + last_host_error();
  } else if (file.bytes.size() > kLargestInput) {
    file.problem = "too large: " + limit;  // it grew while it was read
  }
  close_file(input.fd);
  if (!file.problem.empty()) file.bytes.clear();
  return file;
}

std::string file_name_of(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  return path.substr(start);
}

std::string name_file_for(const std::string& path) {
  const std::string name = upper(file_name_of(path));
  const std::string base(base_name_of(path));
  const auto beside = [&base](const char* upper_end, const char* lower_end) {
    std::string upper_name = base + upper_end;
    if (path_exists(upper_name)) return upper_name;
    std::string lower_name = base + lower_end;
    return path_exists(lower_name) ? lower_name : upper_name;
  };
  if (ends_with(name, ".POG")) return beside(".PNM", ".pnm");
  if (ends_with(name, ".SHP")) return beside(".SDR", ".sdr");
  if (!ends_with(name, ".DAT")) return {};
  return name_file_of(base);
}

const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::sheet: return "sheet";
    case FileKind::bitmap: return ".RAG bitmap";
    case FileKind::compressed_bitmap: return ".RAX bitmap";
    case FileKind::picture_copy: return "picture copy";
    case FileKind::graphic: return "graphic";
    case FileKind::library: return "library";
    case FileKind::new_print_shop: return "New Print Shop file";
    case FileKind::printmaster: return "PrintMaster file";
    case FileKind::gs_colour: return "Print Shop GS colour graphic";
    case FileKind::unknown: return "unknown";
  }
  return "unknown";
}

FileKind classify(const std::string& file_name, const std::vector<std::uint8_t>& bytes) {
  const std::string name = upper(file_name_of(file_name));
  if (ends_with(name, ".DAT")) return FileKind::library;
  if (ends_with(name, ".RAG")) return FileKind::bitmap;
  if (ends_with(name, ".RAX")) return FileKind::compressed_bitmap;
  if (ends_with(name, ".POG")) return FileKind::new_print_shop;
  if (ends_with(name, ".SHP")) return FileKind::printmaster;
  if (name.size() == 5 && name.compare(0, 4, "SET.") == 0 && bytes.size() == kScreenImageSize) {
    return FileKind::sheet;
  }
  if (bytes.size() == kPictureCopySize &&
      std::all_of(bytes.end() - 4, bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) {
    return FileKind::picture_copy;
  }
  if (bytes.size() == kGraphicRecordSize) return FileKind::graphic;
  // Told by their bytes only after the sizes above, which pelnor-make takes
  // first too: a graphic's record may happen to read as a PrintMaster file.
  if (clipart::is_pog(bytes)) return FileKind::new_print_shop;
  if (clipart::is_shp(bytes)) return FileKind::printmaster;
  if (gs_kind_of(file_name, bytes.size()) == clipart::GsKind::colour) return FileKind::gs_colour;
  return FileKind::unknown;
}

Rendering render_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  switch (classify(path, bytes)) {
    case FileKind::sheet: return success(FileKind::sheet, render_sheet(bytes.data()));
    case FileKind::bitmap: return render_bitmap_file(bytes);
    case FileKind::compressed_bitmap: return render_compressed_file(bytes);
    case FileKind::picture_copy: return success(FileKind::picture_copy, render_graphic(bytes.data()));
    case FileKind::graphic: return success(FileKind::graphic, render_graphic(bytes.data()));
    case FileKind::library: return render_library_file(path, bytes);
    case FileKind::new_print_shop: return render_pog_file(path, bytes);
    case FileKind::printmaster: return render_shp_file(path, bytes);
    case FileKind::gs_colour: return success(FileKind::gs_colour, render_colour_graphic(bytes.data()));
    case FileKind::unknown: break;
  }
  return failure(FileKind::unknown, "not a file of a known kind (" + size_text(bytes.size()) +
                                        "; sheets are SET.x of 8192 bytes, graphics 572, copies 576)");
}

}  // namespace pelnor::view
