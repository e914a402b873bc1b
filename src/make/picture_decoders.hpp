// The decoders behind picture_reader: one a format, each handing its rows
// to a PixelSink as it decodes them, so that none holds the whole picture
// (a progressive JPEG excepted, within a memory limit of its own). Each
// reads only the bytes it is given, reports damage as a reason, and treats
// what its library calls a warning as damage too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelnor::make::decoders {

// Where decoded pixels go: begin() once, with the size and channels (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA, 8 bits each) the pixels come in, then
// every pixel exactly once, a run at a time, rows in any order.
class PixelSink {
 public:
  virtual ~PixelSink() = default;
  // Empty to go on; otherwise why the picture is not taken (decoding stops).
  virtual std::string begin(int width, int height, int channels) = 0;
  virtual void add(int y, int x0, int step, int count, const std::uint8_t* pixels) = 0;
};

// The size a file's header claims; read false when its header cannot be read.
struct HeaderSize {
  bool read = false;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

HeaderSize png_header(const std::uint8_t* data, std::size_t size);
HeaderSize jpeg_header(const std::uint8_t* data, std::size_t size);
HeaderSize gif_header(const std::uint8_t* data, std::size_t size);
HeaderSize bmp_header(const std::uint8_t* data, std::size_t size);
HeaderSize pnm_header(const std::uint8_t* data, std::size_t size);
HeaderSize webp_header(const std::uint8_t* data, std::size_t size);
HeaderSize tiff_header(const std::uint8_t* data, std::size_t size);

// Each decodes the whole picture (a GIF: its first frame on its screen)
// into `sink`: empty when every pixel was handed over, else why not.
std::string decode_png(const std::uint8_t* data, std::size_t size, PixelSink& sink);
std::string decode_jpeg(const std::uint8_t* data, std::size_t size, PixelSink& sink);
std::string decode_gif(const std::uint8_t* data, std::size_t size, PixelSink& sink);
std::string decode_bmp(const std::uint8_t* data, std::size_t size, PixelSink& sink);
std::string decode_pnm(const std::uint8_t* data, std::size_t size, PixelSink& sink);
// A WebP: a still picture (an animated one is refused); a TIFF: its first
// directory's picture.
std::string decode_webp(const std::uint8_t* data, std::size_t size, PixelSink& sink);
std::string decode_tiff(const std::uint8_t* data, std::size_t size, PixelSink& sink);

// The longest side a decoder takes (libpng's own default limit too); the
// row buffers, the only memory that grows with a picture, stay below
// some 8 MB.
constexpr std::uint64_t kLongestSide = 1000000;

}  // namespace pelnor::make::decoders
