// PNG, JPEG, GIF, WebP and TIFF by the platform's own decoders (Windows' WIC), through
// the host layer: 8-bit RGBA a row at a time. A JPEG's size is read here
// from its frame header, walking its markers from SOI.
#include <cstdint>
#include <string>

#include "io/host_files.hpp"
#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

class Rows : public PlatformPictureRows {
 public:
  Rows(PixelSink& sink, HeaderSize claimed) : sink_(sink), claimed_(claimed) {}
  // The size was checked against the file from the header; the decoder's
  // own may not be larger (a GIF's first frame bigger than its screen), or
  // that check would be passed by.
  std::string begin(int width, int height) override {
    if (!claimed_.read || static_cast<std::uint64_t>(width) > claimed_.width ||
        static_cast<std::uint64_t>(height) > claimed_.height) {
      return "its picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, larger than the " +
             std::to_string(claimed_.width) + " x " + std::to_string(claimed_.height) + " its header gives";
    }
    width_ = width;
    return sink_.begin(width, height, 4);
  }
  void row(int y, const std::uint8_t* rgba) override { sink_.add(y, 0, 1, width_, rgba); }

 private:
  PixelSink& sink_;
  HeaderSize claimed_;
  int width_ = 0;
};

std::string decode(const char* kind, HeaderSize claimed, const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Rows rows(sink, claimed);
  const std::string problem = platform_decode_picture(data, size, rows);
  return problem.empty() ? problem : std::string("damaged ") + kind + ": " + problem;
}

}  // namespace

HeaderSize jpeg_header(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {};
  std::size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return {};
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;  // a fill byte
      continue;
    }
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8 || at + 2 + 7 > size) return {};
      const unsigned height = (data[at + 5] << 8) | data[at + 6], width = (data[at + 7] << 8) | data[at + 8];
      if (width == 0 || height == 0) return {};
      return {true, width, height};
    }
    if (marker == 0xDA || marker == 0xD9 || length < 2) return {};  // a scan or the end before any frame
    at += 2 + length;
  }
  return {};
}

std::string decode_png(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  return decode("PNG", png_header(data, size), data, size, sink);
}
std::string decode_jpeg(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  return decode("JPEG", jpeg_header(data, size), data, size, sink);
}
std::string decode_gif(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  return decode("GIF", gif_header(data, size), data, size, sink);
}
// Windows decodes WebP only where a WebP codec is installed (Microsoft's
// WebP Image Extensions; Wine has none): without one WIC finds no decoder
// for the file (WINCODEC_ERR_COMPONENTNOTFOUND), which is no damage of it.
std::string decode_webp(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  std::string problem = decode("WebP", webp_header(data, size), data, size, sink);
  if (problem.ends_with("(0x88982F50)")) {
    return "WebP pictures are not read here: Windows has no WebP decoder installed (Microsoft's WebP Image Extensions "
           "give it one)";
  }
  return problem;
}
std::string decode_tiff(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  return decode("TIFF", tiff_header(data, size), data, size, sink);
}

}  // namespace pelnor::make::decoders
