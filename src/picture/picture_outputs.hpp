// The per-graphic step: a named graphic gets its picture copy file, its
// ".RAG" file and its ".RAX" file, in that order.
#pragma once

#include "io/fault.hpp"
#include "io/file_name.hpp"
#include "io/output_file.hpp"
#include "library/records.hpp"
#include "picture/picture_bitmap.hpp"

namespace pelnor {

// What became of one graphic's files, each named with its own fault.
struct PictureResult {
  bool copy_written = false;  // the copy file is there, whole: count it
  FileOutcome copy;
  FileOutcome bitmap;
  FileOutcome compressed;

  bool write_failed() const {
    return copy.fault == Fault::cannot_write || bitmap.fault == Fault::cannot_write ||
           compressed.fault == Fault::cannot_write;
  }
};

// Makes the picture name in `names` and writes the graphic's files. A
// graphic without a usable name gets none and no fault. A copy file that
// cannot be created stops the step; so does any failed write. A ".RAG" file
// that cannot be created leaves the ".RAX" file still to be written.
PictureResult write_picture_outputs(const OutputDirectory& dir, NameBuffer& names,
                                    const GraphicRecord& record, PictureBitmap& bitmap);

}  // namespace pelnor
