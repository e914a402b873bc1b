// JPEG through libjpeg-turbo, a row at a time. A huge photo is decoded at
// an eighth, a quarter or half of its size (the decoder's own scaling, far
// cheaper than decoding it whole), keeping at least 16 decoded pixels for
// every graphic pixel across and down. A progressive JPEG is held by the
// decoder as coefficients of the whole picture, within a memory limit, and
// may have no more than kMostScans scans, so a file of thousands of empty
// scans ends at once.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

constexpr int kMostScans = 100;                         // a progressive photo has about ten
constexpr long kMostMemory = 256L * 1024 * 1024;        // a progressive 85-megapixel photo
constexpr unsigned kFinestNeeded[2] = {88 * 16, 52 * 16};  // decoded pixels across, down
constexpr const char* kTooManyScans = "more than 100 scans";
constexpr const char* kTooMuchMemory = "a progressive JPEG needs more than 256 MiB to decode";
static_assert(kMostScans == 100 && kMostMemory == 256L << 20, "the messages name the limits");

struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  std::string problem;
  ~Decoder() { jpeg_destroy_decompress(&info); }
};

Decoder& decoder_of(j_common_ptr info) { return *static_cast<Decoder*>(info->client_data); }

// No C++ object may be alive in these frames: the jump skips their
// destructors. The reason is copied into the decoder, then the jump made.
[[noreturn]] void fail(j_common_ptr info, const char* problem) {
  Decoder& decoder = decoder_of(info);
  if (decoder.problem.empty()) decoder.problem.assign(problem);
  std::longjmp(decoder.jump, 1);
}

[[noreturn]] void fail_with_message(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  fail(info, text);
}

void on_error(j_common_ptr info) {
  // Running out of the memory limit shows as a want of backing store.
  if (info->err->msg_code == JERR_NO_BACKING_STORE) fail(info, kTooMuchMemory);
  fail_with_message(info);
}

// A warning (corrupt data, data ending early) is damage; trace messages
// (level 1 and above) are nothing.
void on_message(j_common_ptr info, int level) {
  if (level < 0) fail_with_message(info);
}

void on_progress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMostScans) fail(info, kTooManyScans);
}

void start(Decoder& d, const std::uint8_t* data, std::size_t size) {
  d.info.err = jpeg_std_error(&d.errors);
  d.errors.error_exit = on_error;
  d.errors.emit_message = on_message;
  // Set first: the create call itself may fail into on_error, which finds
  // the decoder through it (the call keeps client_data as it was).
  d.info.client_data = &d;
  jpeg_create_decompress(&d.info);
  d.info.mem->max_memory_to_use = kMostMemory;
  d.progress.progress_monitor = on_progress;
  d.info.progress = &d.progress;
  jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.info, TRUE);
}

// The largest of 1, 2, 4 and 8 that still leaves the finest decoding needed.
unsigned scale_for(unsigned width, unsigned height) {
  unsigned denominator = 1;
  while (denominator < 8 && width / (denominator * 2) >= kFinestNeeded[0] && height / (denominator * 2) >= kFinestNeeded[1]) {
    denominator *= 2;
  }
  return denominator;
}

// Adobe's CMYK, stored inverted: each of R, G and B is its ink times K.
void cmyk_to_rgb(std::vector<std::uint8_t>& row, unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    const std::uint8_t* in = &row[x * 4];
    const unsigned k = in[3];
    std::uint8_t* out = &row[x * 3];
    const unsigned c = in[0], m = in[1], y = in[2];
    out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
  }
}

}  // namespace

HeaderSize jpeg_header(const std::uint8_t* data, std::size_t size) {
  Decoder d;
  if (setjmp(d.jump)) return {};
  start(d, data, size);
  return {true, d.info.image_width, d.info.image_height};
}

std::string decode_jpeg(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Decoder d;
  std::vector<std::uint8_t> row;
  if (setjmp(d.jump)) return "damaged JPEG: " + d.problem;
  start(d, data, size);
  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = d.info.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  d.info.scale_num = 1;
  d.info.scale_denom = scale_for(d.info.image_width, d.info.image_height);
  jpeg_start_decompress(&d.info);
  const unsigned width = d.info.output_width, height = d.info.output_height;
  const int channels = d.info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
  if (std::string refused = sink.begin(static_cast<int>(width), static_cast<int>(height), channels); !refused.empty()) {
    return refused;
  }
  row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(d.info.output_components));
  while (d.info.output_scanline < height) {
    const int y = static_cast<int>(d.info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1) return "damaged JPEG: a row cannot be decoded";
    if (cmyk) cmyk_to_rgb(row, width);
    sink.add(y, 0, 1, static_cast<int>(width), row.data());
  }
  jpeg_finish_decompress(&d.info);  // the rest of the file, its warnings among it
  return {};
}

}  // namespace pelnor::make::decoders
