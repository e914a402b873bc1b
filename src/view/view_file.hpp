// Recognising a file of the system by its name and size, and rendering it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/picture.hpp"

namespace pelnor::view {

enum class FileKind { sheet, bitmap, compressed_bitmap, picture_copy, graphic, library, unknown };

const char* kind_name(FileKind kind);

// What the name and the size say the file is. A library data file is
// recognised by its ".DAT" name; ".RAG" and ".RAX" files by theirs; a sheet
// by a "SET.x" name and 8192 bytes; a picture copy by 576 bytes ending in
// FF FF FF FF; a lone graphic by 572 bytes.
FileKind classify(const std::string& file_name, const std::vector<std::uint8_t>& bytes);

struct Rendering {
  bool ok = false;
  FileKind kind = FileKind::unknown;
  Picture picture;
  std::string error;  // why there is no picture
  std::string note;   // something worth saying that did not stop it
};

// Renders the file at `path` (its bytes already read). A library looks for
// its ".NAM" file beside it for labels.
Rendering render_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pelnor::view
