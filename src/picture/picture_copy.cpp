#include "picture/picture_copy.hpp"

namespace pelnor {

Fault write_picture_copy(const OutputDirectory& dir, const char* picture_name,
                         const GraphicRecord& record) {
  const int fd = create_output_file(dir, picture_name);
  if (fd < 0) return Fault::cannot_create;
  const bool written = write_all(dir, fd, record.data(), record.size()) &&
                       write_all(dir, fd, kPictureCopyTrailer.data(), kPictureCopyTrailer.size());
  return finish_output_file(dir, picture_name, fd, written);
}

}  // namespace pelnor
