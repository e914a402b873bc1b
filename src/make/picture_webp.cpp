// WebP through libwebp. Its chunks are walked first, so that a chunk whose
// size runs past its RIFF container or the file is named before decoding.
//
// Memory: libwebp has no row callback, and its lossless decoder holds the
// whole picture in 4-byte pixels of its own whatever its output, so the
// incremental decoder would save nothing. A WebP side is at most 16,383
// pixels; a picture of up to kWholePixels is decoded whole (64 MiB of RGBA
// at most). A larger one is decoded through libwebp's own scaling, which
// writes the picture already shrunk to at most kScaledPixels (its area
// average loses nothing a graphic of 88 x 52 would keep): the lossy decoder
// then keeps only a few rows of macroblocks, the lossless one its own copy
// of the picture, 4 bytes a pixel, so a lossless one past kLosslessPixels
// is refused.
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 24;
constexpr std::uint64_t kScaledPixels = std::uint64_t{1} << 22;
constexpr std::uint64_t kLosslessPixels = std::uint64_t{1} << 25;

std::uint32_t little_endian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Empty when the RIFF container lies within the file and every chunk in it
// within the container.
std::string chunk_problem(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kRiffHeader = 8, kChunkHeader = 8;
  const std::uint64_t riff = little_endian(data + 4);
  if (riff + kRiffHeader > size) {
    return "truncated WebP: its RIFF container needs " + std::to_string(riff + kRiffHeader) + " bytes, and the file has " +
           std::to_string(size);
  }
  const std::uint64_t end = riff + kRiffHeader;
  std::uint64_t at = 12;
  while (at < end) {
    if (end - at < kChunkHeader) return "damaged WebP: a chunk header is cut by the end of its RIFF container";
    const std::string type(reinterpret_cast<const char*>(data + at), 4);
    const std::uint64_t length = little_endian(data + at + 4);
    const std::uint64_t padded = length + (length & 1);
    if (padded > end - at - kChunkHeader) {
      return "damaged WebP: its " + type + " chunk at byte " + std::to_string(at) + " needs " +
             std::to_string(padded + kChunkHeader) + " bytes, and its RIFF container has " + std::to_string(end - at) + " more";
    }
    at += kChunkHeader + padded;
  }
  return {};
}

std::string status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "its coded data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "it uses a feature the decoder does not have";
    case VP8_STATUS_SUSPENDED: return "the decoder was suspended";
    case VP8_STATUS_USER_ABORT: return "the decoder was stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends inside the picture's data";
    default: return "the decoder gives no reason";
  }
}

struct Output {
  WebPDecBuffer* buffer;
  ~Output() { WebPFreeDecBuffer(buffer); }
};

}  // namespace

std::string decode_webp(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  if (size < 12) return "damaged WebP: its header cannot be read";
  if (std::string problem = chunk_problem(data, size); !problem.empty()) return problem;
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return "damaged WebP: the decoder cannot start";
  Output output{&config.output};
  if (VP8StatusCode status = WebPGetFeatures(data, size, &config.input); status != VP8_STATUS_OK) {
    return "damaged WebP: " + status_text(status);
  }
  const WebPBitstreamFeatures& features = config.input;
  if (features.has_animation != 0) return "animated WebP pictures are not read: save a frame as a still picture";
  const std::uint64_t pixels = static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
  int width = features.width, height = features.height;
  constexpr int kLossy = 1;
  if (features.format != kLossy && pixels > kLosslessPixels) {
    return "is " + std::to_string(features.width) + " x " + std::to_string(features.height) +
           " pixels, more than the largest lossless WebP read (" + std::to_string(kLosslessPixels) +
           " pixels: its decoder holds the whole picture)";
  }
  if (pixels > kWholePixels) {
    const double shrink = std::sqrt(static_cast<double>(pixels) / static_cast<double>(kScaledPixels));
    width = std::max(1, static_cast<int>(features.width / shrink));
    height = std::max(1, static_cast<int>(features.height / shrink));
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  const int channels = features.has_alpha != 0 ? 4 : 3;
  config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
  if (VP8StatusCode status = WebPDecode(data, size, &config); status != VP8_STATUS_OK) {
    return "damaged WebP: " + status_text(status);
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  if (config.output.width != width || config.output.height != height) {
    return "damaged WebP: its picture is not the size its header gives";
  }
  if (std::string refused = sink.begin(width, height, channels); !refused.empty()) return refused;
  for (int y = 0; y < height; ++y) {
    sink.add(y, 0, 1, width, rgba.rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.stride));
  }
  return {};
}

}  // namespace pelnor::make::decoders
