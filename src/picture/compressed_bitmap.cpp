#include "picture/compressed_bitmap.hpp"

#include <array>

#include "picture/picture_name.hpp"
#include "picture/run_code.hpp"

namespace pelnor {

namespace {

// One buffer serves every ".RAX" file of the process: each file is written
// whole before the next one is coded.
std::array<std::uint8_t, kLargestCompressedFile> file_bytes;

}  // namespace

FileOutcome write_compressed_bitmap(const OutputDirectory& dir, const char* picture_name,
                                    const GraphicRecord& record, PictureBitmap& bitmap) {
  FileOutcome outcome;
  outcome.name = picture_file_name(picture_name, ".RAX");
  build_picture_bitmap(bitmap, record);
  file_bytes[0] = bitmap[0];
  file_bytes[1] = bitmap[1];
  CodeSink sink{file_bytes.data() + kBitmapHeaderSize, file_bytes.size() - kBitmapHeaderSize};
  encode_runs(bitmap.data() + kBitmapHeaderSize, kBitmapPixelBytes, sink);  // always fits
  outcome.fault = write_output_file(dir, outcome.name.data(), file_bytes.data(),
                                    kBitmapHeaderSize + sink.size);
  return outcome;
}

}  // namespace pelnor
