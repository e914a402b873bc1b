#include "picture/picture_outputs.hpp"

#include <algorithm>

#include "picture/compressed_bitmap.hpp"
#include "picture/picture_copy.hpp"
#include "picture/picture_name.hpp"

namespace pelnor {

PictureResult write_picture_outputs(const OutputDirectory& dir, NameBuffer& names,
                                    const GraphicRecord& record, PictureBitmap& bitmap) {
  PictureResult result;
  make_picture_name(names);
  const std::string_view picture_name = picture_name_view(names);
  if (!is_usable_picture_name(picture_name)) return result;
  const char* const name = reinterpret_cast<const char*>(names.data());

  std::copy(picture_name.begin(), picture_name.end(), result.copy.name.begin());
  result.copy.fault = write_picture_copy(dir, name, record);
  if (result.copy.fault != Fault::none) return result;
  result.copy_written = true;

  result.bitmap = write_picture_bitmap(dir, name, record, bitmap);
  if (result.bitmap.fault == Fault::cannot_write) return result;

  result.compressed = write_compressed_bitmap(dir, name, record, bitmap);
  return result;
}

}  // namespace pelnor
