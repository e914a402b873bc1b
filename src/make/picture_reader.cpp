/*
 * Chooses a decoder by the file's leading bytes, reads the size its header claims, and refuses it
 * before any decoding when that size passes the limits or a PNG's chunks are cut short or fail
 * their CRCs. The decoder then hands rows to a PixelSink: BuilderSink feeds a GraphicBuilder for
 * decode_graphic, HoldingSink copies them into one zeroed buffer for decode_picture. A sink's
 * begin may return a reason, which stops the decoder before any row. SVG files skip this path and
 * go to their own functions.
 */
#include "make/picture_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "disk/picture_signature.hpp"
#include "io/crc32.hpp"
#include "make/picture_decoders.hpp"
#include "make/picture_svg.hpp"

namespace pelnor::make {

namespace {

// PNG chunks: a 4-byte length, a 4-byte type, the data, and the CRC-32 of
// type and data (ISO 3309 / ITU-T V.42, as the PNG standard defines it).
std::uint32_t crc_of(const std::uint8_t* data, std::size_t size) { return pelnor::crc32(data, size); }

// The four bytes read high first, as PNG stores its lengths and CRCs.
std::uint32_t big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Every chunk walked first, up to IEND, and its CRC checked, so that a PNG
// cut short or damaged is named so before any decoding (libpng would say
// less: it skips the CRCs of the ancillary chunks it ignores). Empty when
// the file is whole.
std::string png_problem(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSignature = 8, kFraming = 12;  // length, type, CRC
  // The walk starts after the 8-byte signature, which is not compared here.
  std::size_t at = kSignature;
  while (at < size) {
    // Fewer than 12 bytes left cannot hold a chunk, so the loop ends as a file with no IEND.
    if (size - at < kFraming) break;
    const std::uint64_t length = big_endian(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    // No wrap: at + 12 <= size here. With at 33, size 120 and length 100, 100 > 75, so it reports
    // 112 bytes needed and 87 more present.
    if (length > size - at - kFraming) {
      return "truncated PNG: its " + type + " chunk at byte " + std::to_string(at) + " needs " +
             std::to_string(length + kFraming) + " bytes, and the file has " + std::to_string(size - at) + " more";
    }
    const std::size_t end = at + 8 + static_cast<std::size_t>(length);
    // The CRC covers type and data, from at + 4 up to end, and is stored in the four bytes at end.
    if (crc_of(data + at + 4, end - at - 4) != big_endian(data + end)) {
      return "damaged PNG: its " + type + " chunk at byte " + std::to_string(at) + " fails its CRC check";
    }
    // Anything after IEND is never looked at.
    if (type == "IEND") return {};
    at = end + 4;
  }
  return "truncated PNG: the file ends before its IEND chunk";
}

using HeaderReader = decoders::HeaderSize (*)(const std::uint8_t*, std::size_t);
using Decoder = std::string (*)(const std::uint8_t*, std::size_t, decoders::PixelSink&);

struct Format {
  const char* kind;
  HeaderReader header;
  Decoder decode;
};

const Format* format_of(const char* kind) {
  // Found by exact name as picture_signature gives it; a kind not listed here, SVG among them,
  // yields nullptr.
  static const Format formats[] = {
      {"PNG", decoders::png_header, decoders::decode_png},   {"GIF", decoders::gif_header, decoders::decode_gif},
      {"BMP", decoders::bmp_header, decoders::decode_bmp},   {"JPEG", decoders::jpeg_header, decoders::decode_jpeg},
      {"PNM", decoders::pnm_header, decoders::decode_pnm},   {"WebP", decoders::webp_header, decoders::decode_webp},
      {"TIFF", decoders::tiff_header, decoders::decode_tiff},
  };
  if (kind == nullptr) return nullptr;
  for (const Format& format : formats) {
    if (std::strcmp(format.kind, kind) == 0) return &format;
  }
  return nullptr;
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Stops a decoder that would begin: it is run only for its reason.
class RefusingSink : public decoders::PixelSink {
 public:
  // before_decoding compares a decoder's reason with this text to tell that the decoder got as far
  // as begin.
  static constexpr const char* kReason = "refused";
  std::string begin(int, int, int) override { return kReason; }
  void add(int, int, int, int, const std::uint8_t*) override {}
};

// Empty when the picture may be decoded: its header read, its size within
// the limits, a PNG's chunks whole.
std::string before_decoding(const Format* format, const std::uint8_t* data, std::size_t size,
                            const PictureLimits& limits, decoders::HeaderSize& claimed) {
  if (format == nullptr) return "not a picture: no PNG, GIF, BMP, JPEG, PNM, WebP or TIFF begins so";
  claimed = format->header(data, size);
  if (!claimed.read) {
    // The decoder itself says what is wrong with a header it cannot read
    // (a PNG's header is 25 fixed bytes: nothing more to say).
    RefusingSink refusing;
    // Any decoder but PNG's is run against a sink that refuses at begin. A reason other than
    // "refused" is the decoder's own account of the header; "refused" means it read the header
    // fine, so the generic message is used.
    const std::string reason = std::strcmp(format->kind, "PNG") == 0 ? std::string() : format->decode(data, size, refusing);
    return reason.empty() || reason == RefusingSink::kReason ? std::string("damaged ") + format->kind + ": its header cannot be read"
                                                            : reason;
  }
  // The caller's side limit never exceeds the decoders' own kLongestSide.
  const std::uint64_t side = std::min(limits.side, decoders::kLongestSide);
  // The pixel allowance grows with the file: for example, 1000 free pixels and 10 per byte allow
  // 6000 pixels from a 500-byte file.
  const std::uint64_t most = limits.free_pixels + limits.pixels_per_byte * static_cast<std::uint64_t>(size);
  if (claimed.width > side || claimed.height > side ||
      (claimed.width * claimed.height) / claimed.height != claimed.width || claimed.width * claimed.height > most) {
    return "is " + size_text(claimed.width, claimed.height) + " pixels, more than the largest picture read from a file of " +
           std::to_string(size) + " bytes (" + std::to_string(side) + " on a side, " + std::to_string(most) + " pixels)";
  }
  // The CRC walk runs only after the size has passed.
  if (std::strcmp(format->kind, "PNG") == 0) return png_problem(data, size);
  return {};
}

// Holds no builder until the decoder calls begin; add relies on begin having run first.
class BuilderSink : public decoders::PixelSink {
 public:
  explicit BuilderSink(const PictureSettings& settings) : settings_(settings) {}
  std::string begin(int width, int height, int channels) override {
    // A second begin would replace the builder, dropping whatever was added before.
    builder_.emplace(width, height, settings_);
    channels_ = channels;
    return {};
  }
  void add(int y, int x0, int step, int count, const std::uint8_t* pixels) override {
    builder_->add_pixels(y, x0, step, count, pixels, channels_);
  }
  const std::optional<GraphicBuilder>& builder() const { return builder_; }

 private:
  PictureSettings settings_;
  std::optional<GraphicBuilder> builder_;
  int channels_ = 0;
};

// Copies the rows into one buffer of the whole picture, refusing at begin anything over the
// held-pixel limit.
class HoldingSink : public decoders::PixelSink {
 public:
  HoldingSink(DecodedPicture& picture, std::uint64_t most) : picture_(picture), most_(most) {}
  std::string begin(int width, int height, int channels) override {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > most_) {
      return "is " + size_text(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) +
             " pixels, more than the largest picture held whole (" + std::to_string(most_) + " pixels)";
    }
    // Zeroed, so that a pixel no decoder gives could never be memory's leftovers.
    picture_.pixels = {static_cast<std::uint8_t*>(std::calloc(pixels, static_cast<std::size_t>(channels))), std::free};
    // A null pointer from calloc becomes this reason instead of a write into nothing.
    if (picture_.pixels == nullptr) return "is too large to hold in memory";
    picture_.width = width;
    picture_.height = height;
    picture_.channels = channels;
    return {};
  }
  void add(int y, int x0, int step, int count, const std::uint8_t* pixels) override {
    const std::size_t c = static_cast<std::size_t>(picture_.channels);
    // Rows lie one after another with no padding, row y starting y × width × channels bytes in.
    std::uint8_t* row = picture_.pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.width) * c;
    for (int i = 0; i < count; ++i) {
      // Pixel i lands at column x0 + i × step, as an interlaced pass spreads its pixels over a
      // row.
      const std::size_t x = static_cast<std::size_t>(x0) + static_cast<std::size_t>(i) * static_cast<std::size_t>(step);
      std::memcpy(row + x * c, pixels + static_cast<std::size_t>(i) * c, c);
    }
  }

 private:
  DecodedPicture& picture_;
  std::uint64_t most_;
};

// An SVG drawing has no header to check: librsvg reads it whole.
bool svg(const char* kind) { return kind != nullptr && std::strcmp(kind, "SVG") == 0; }

}  // namespace

const char* picture_magic(const std::uint8_t* data, std::size_t size) { return disk::picture_signature(data, size); }

const char* picture_kind(const std::uint8_t* data, std::size_t size) {
  // An SVG is taken on its signature alone; any other kind only when its header can be read.
  if (const char* kind = picture_magic(data, size); svg(kind)) return kind;
  const Format* format = format_of(picture_magic(data, size));
  return format != nullptr && format->header(data, size).read ? format->kind : nullptr;
}

PictureGraphic decode_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings,
                              const PictureLimits& limits) {
  // svg_graphic is given no limits and skips the header and CRC checks.
  if (svg(picture_magic(data, size))) return svg_graphic(data, size, settings);
  PictureGraphic result;
  const Format* format = format_of(picture_magic(data, size));
  decoders::HeaderSize claimed;
  result.problem = before_decoding(format, data, size, limits, claimed);
  if (!result.problem.empty()) return result;
  BuilderSink sink(settings);
  result.problem = format->decode(data, size, sink);
  if (!result.problem.empty()) return result;
  // The size reported is the header's, which can differ from what the decoder began with, as when
  // a JPEG is decoded at a fraction of its size.
  result.width = static_cast<int>(claimed.width);
  result.height = static_cast<int>(claimed.height);
  // This dereference rests on the decoder having called begin before returning an empty problem.
  result.box = sink.builder()->box();
  result.graphic = sink.builder()->finish();
  return result;
}

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  if (svg(picture_magic(data, size))) return svg_picture(data, size, limits);
  DecodedPicture picture;
  const Format* format = format_of(picture_magic(data, size));
  decoders::HeaderSize claimed;
  picture.problem = before_decoding(format, data, size, limits, claimed);
  if (!picture.problem.empty()) return picture;
  HoldingSink sink(picture, limits.held_pixels);
  picture.problem = format->decode(data, size, sink);
  // On failure the partly filled buffer is freed and the sizes zeroed, so a caller gets either a
  // whole picture or none.
  if (!picture.problem.empty()) {
    picture.pixels.reset();
    picture.width = picture.height = picture.channels = 0;
  }
  return picture;
}

}  // namespace pelnor::make
