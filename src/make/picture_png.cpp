// PNG through libpng, a row at a time: an interlaced picture's seven passes
// are handed over as they come, each pass row's pixels at their own columns,
// so nothing larger than a row is held.
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  std::string problem;  // the first error or warning libpng reports
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  Reader& reader = *static_cast<Reader*>(png_get_io_ptr(png));
  if (length > reader.size - reader.at) png_error(png, "the file ends inside the picture's data");
  std::memcpy(out, reader.data + reader.at, length);
  reader.at += length;
}

void on_error(png_structp png, png_const_charp message) {
  Reader& reader = *static_cast<Reader*>(png_get_error_ptr(png));
  if (reader.problem.empty()) reader.problem = message;
  png_longjmp(png, 1);
}

// A warning is damage too: libpng warns where it has guessed.
void on_warning(png_structp png, png_const_charp message) {
  Reader& reader = *static_cast<Reader*>(png_get_error_ptr(png));
  if (reader.problem.empty()) reader.problem = message;
}

// The ancillary chunks no graphic uses (colour management, text, times):
// skipped unread, so that their own faults neither stop nor warn.
constexpr png_byte kIgnored[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

struct Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Png() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// A palette picture's colours, with their alpha when tRNS gives any.
struct Palette {
  bool used = false;
  int channels = 3;
  int count = 0;
  std::array<std::array<png_byte, 4>, 256> colours{};
};

Palette palette_of(png_structp png, png_infop info) {
  Palette palette;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return palette;
  palette.used = true;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) == 0) png_error(png, "a palette picture without its palette");
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (png_get_tRNS(png, info, &alphas, &alpha_count, nullptr) != 0 && alphas != nullptr && alpha_count > 0) {
    palette.channels = 4;
  }
  palette.count = count;
  for (int k = 0; k < count && k < 256; ++k) {
    const auto alpha = k < alpha_count && alphas != nullptr ? alphas[k] : png_byte{255};
    palette.colours[static_cast<std::size_t>(k)] = {entries[k].red, entries[k].green, entries[k].blue, alpha};
  }
  return palette;
}

std::string look_up(const Palette& palette, const png_byte* indexes, png_uint_32 count, std::vector<png_byte>& out) {
  const std::size_t channels = static_cast<std::size_t>(palette.channels);
  for (png_uint_32 i = 0; i < count; ++i) {
    if (indexes[i] >= palette.count) {
      return "damaged PNG: a pixel of colour " + std::to_string(indexes[i]) + " in a palette of " +
             std::to_string(palette.count);
    }
    std::memcpy(&out[i * channels], palette.colours[indexes[i]].data(), channels);
  }
  return {};
}

}  // namespace

std::string decode_png(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Reader reader{data, size, 0, {}};
  Png p;
  p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (p.png == nullptr) return "damaged PNG: the decoder cannot start";
  p.info = png_create_info_struct(p.png);
  if (p.info == nullptr) return "damaged PNG: the decoder cannot start";
  std::vector<png_byte> row;
  std::vector<png_byte> colours;  // a palette row looked up
  if (setjmp(png_jmpbuf(p.png))) return "damaged PNG: " + reader.problem;
  png_set_read_fn(p.png, &reader, read_bytes);
  png_set_user_limits(p.png, kLongestSide, kLongestSide);
  png_set_benign_errors(p.png, 0);               // what libpng would let pass is damage
  png_set_check_for_invalid_index(p.png, 1);     // a palette index past the palette is damage
  png_set_keep_unknown_chunks(p.png, PNG_HANDLE_CHUNK_NEVER, kIgnored, static_cast<int>(sizeof kIgnored / 5));
  png_read_info(p.png, p.info);
  const png_uint_32 width = png_get_image_width(p.png, p.info), height = png_get_image_height(p.png, p.info);
  const bool interlaced = png_get_interlace_type(p.png, p.info) != PNG_INTERLACE_NONE;
  // Palette indexes are looked up here, each checked against the palette;
  // every other kind is widened by libpng (low-bit grey to 8 bits, tRNS to
  // alpha) and cut from 16 bits to their high 8.
  const Palette palette = palette_of(p.png, p.info);
  if (palette.used) {
    png_set_packing(p.png);
  } else {
    png_set_expand(p.png);
  }
  png_set_strip_16(p.png);
  png_read_update_info(p.png, p.info);
  const int channels = palette.used ? palette.channels : png_get_channels(p.png, p.info);
  if (std::string refused = sink.begin(static_cast<int>(width), static_cast<int>(height), channels); !refused.empty()) {
    return refused;
  }
  row.resize(png_get_rowbytes(p.png, p.info));
  colours.resize(palette.used ? static_cast<std::size_t>(width) * 4 : 0);
  // Without libpng's interlace handling each pass comes as a picture of
  // its own, its rows and columns spread over the whole one.
  const int passes = interlaced ? 7 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    if (rows == 0 || columns == 0) continue;  // libpng skips an empty pass too
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(p.png, row.data(), nullptr);
      const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
      const int x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
      const int step = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
      const png_byte* pixels = row.data();
      if (palette.used) {
        if (std::string problem = look_up(palette, row.data(), columns, colours); !problem.empty()) return problem;
        pixels = colours.data();
      }
      sink.add(static_cast<int>(y), x0, step, static_cast<int>(columns), pixels);
    }
  }
  png_read_end(p.png, nullptr);  // the rest of the data, its checksum, and the palette check
  if (!reader.problem.empty()) return "damaged PNG: " + reader.problem;
  return {};
}

}  // namespace pelnor::make::decoders
