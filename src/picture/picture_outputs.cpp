#include "picture/picture_outputs.hpp"

#include "picture/compressed_bitmap.hpp"
#include "picture/picture_copy.hpp"
#include "picture/picture_name.hpp"

namespace pelnor {

PictureResult write_picture_outputs(OutputDirectory dir, NameBuffer& names,
                                    const GraphicRecord& record, PictureBitmap& bitmap,
                                    PictureFileNames& files) {
  PictureResult result;
  make_picture_name(names);
  if (!is_usable_picture_name(picture_name_view(names))) return result;
  const char* const name = reinterpret_cast<const char*>(names.data());

  result.copy = write_picture_copy(dir, name, record);
  if (result.copy != Fault::none) return result;
  result.copy_written = true;

  result.bitmap = write_picture_bitmap(dir, name, record, bitmap, files.bitmap);
  if (result.bitmap == Fault::cannot_write) return result;

  result.compressed = write_compressed_bitmap(dir, name, record, bitmap, files.compressed);
  return result;
}

}  // namespace pelnor
