#include "picture/compressed_bitmap.hpp"

#include "picture/picture_name.hpp"
#include "picture/run_code.hpp"

namespace pelnor {

namespace {

// One buffer serves every ".RAX" stream of the process: each stream is
// closed before the next one opens, so the buffer is never shared.
char stream_buffer[BUFSIZ];

}  // namespace

Fault write_compressed_bitmap(OutputDirectory dir, const char* picture_name,
                              const GraphicRecord& record, PictureBitmap& bitmap,
                              FileName& file_name) {
  file_name = picture_file_name(picture_name, ".RAX");
  build_picture_bitmap(bitmap, record);
  std::FILE* const stream = create_output_stream(dir, file_name.data());
  if (stream == nullptr) return Fault::cannot_create;
  std::setvbuf(stream, stream_buffer, _IOFBF, sizeof stream_buffer);
  const bool written = std::fputc(bitmap[0], stream) != EOF &&
                       std::fputc(bitmap[1], stream) != EOF &&
                       encode_runs(bitmap.data() + kBitmapHeaderSize, kBitmapPixelBytes, stream) != 0;
  return finish_output_stream(dir, file_name.data(), stream, written);
}

}  // namespace pelnor
