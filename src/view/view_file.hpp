// Recognising a file of the system by its name and size, and rendering it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/host_files.hpp"
#include "view/picture.hpp"
#include "view/png_file.hpp"

namespace pelnor::view {

// The most graphics a library may hold for its contact sheet to be drawn at
// all (at scale 1): as many rows of eight as fit the tallest picture of the
// sheet's width that a PNG may be. 10557 rows, 84456 graphics.
constexpr std::uint64_t largest_drawable_library() {
  constexpr std::uint64_t width = kSheetMargin + kSheetColumns * kSheetCellWidth;
  constexpr std::uint64_t tallest = kLargestPictureBytes / (width + 1);
  return (tallest - kSheetMargin) / kSheetCellHeight * kSheetColumns;
}
static_assert(png_can_hold(kSheetMargin + kSheetColumns * kSheetCellWidth,
                           kSheetMargin + largest_drawable_library() / kSheetColumns * kSheetCellHeight));
static_assert(!png_can_hold(kSheetMargin + kSheetColumns * kSheetCellWidth,
                            kSheetMargin + (largest_drawable_library() / kSheetColumns + 1) * kSheetCellHeight));

// The longest file worth reading: that library with a trailing fragment
// short of one more graphic (48309403 bytes). Every other kind of file is
// far smaller: a sheet is 8192 bytes, a .RAG at most 65027, a .RAX's code
// at most 130052.
constexpr std::uint64_t kLargestInput = largest_drawable_library() * kGraphicRecordSize + kGraphicRecordSize - 1;

// A file read whole from the host, or why it was not.
struct InputFile {
  std::vector<std::uint8_t> bytes;
  FileIdentity identity;  // of the file read, when it could be opened
  std::string problem;    // non-empty: nothing was read ("is a FIFO")
};

// Reads the file `path` leads to (through a link, if it is one) when it is
// a regular file of at most kLargestInput bytes. A folder, a FIFO or a device
// is refused before anything is read, so no read waits or runs without end.
InputFile read_input(const std::string& path);

// The last path component, after the last separator of the system (on
// Windows also '\\' and a drive colon): "SET.A" of "ART/SET.A".
std::string file_name_of(const std::string& path);

// The name file a library at `path` is labelled from (found as the
// converter finds it; a .POG's .PNM, a .SHP's .SDR, likewise); empty for a
// file that is none of those by its name.
std::string name_file_for(const std::string& path);

enum class FileKind {
  sheet,
  bitmap,
  compressed_bitmap,
  picture_copy,
  graphic,
  library,
  new_print_shop,  // .POG, named from its .PNM
  printmaster,     // .SHP, named from its .SDR
  gs_colour,       // Print Shop GS colour clip art, drawn in its colours
  unknown
};

const char* kind_name(FileKind kind);

// What the name and the size say the file is. A library data file is
// recognised by its ".DAT" name; ".RAG" and ".RAX" files by theirs; a sheet
// by a "SET.x" name and 8192 bytes; a picture copy by 576 bytes ending in
// FF FF FF FF; a lone graphic by 572 bytes; a New Print Shop or PrintMaster
// file by its name (.POG, .SHP) or its bytes; Print Shop GS colour clip art
// by the type its name (NAME#F8C323) or AppleDouble file (._NAME) keeps.
FileKind classify(const std::string& file_name, const std::vector<std::uint8_t>& bytes);

struct Rendering {
  bool ok = false;
  FileKind kind = FileKind::unknown;
  Picture picture;
  std::string error;               // why there is no picture
  std::vector<std::string> notes;  // what is worth saying that did not stop it
};

// Renders the file at `path` (its bytes already read). A library reads its
// name file for labels: only a regular file, only as many names as it has
// graphics, and without one (missing, or not a regular file) it goes
// unlabelled; a name file that is there but cannot be read is noted.
Rendering render_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pelnor::view
