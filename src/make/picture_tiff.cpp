// TIFF through libtiff: its first directory's picture, read by libtiff's
// RGBA interface (every photometric kind, bit depth, compression and
// layout libtiff knows) in bands of one strip or one row of tiles, so that
// each strip or tile is decoded once and only a band is held: memory grows
// with the picture's width and its strips' height, which kBandPixels
// bounds. Strips taller than that (a scan of one strip) are read a row at a
// time when their layout is a common one, converted here. libtiff reads the bytes given here only (no file, no mapping);
// its errors and warnings go to handlers of this open alone, never to
// stderr, and are damage.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

// The most pixels of a band held at once (64 MiB of RGBA), and the largest
// block libtiff may allocate for one strip or tile of it.
constexpr std::uint64_t kBandPixels = std::uint64_t{1} << 24;
constexpr tmsize_t kLargestAllocation = tmsize_t{1} << 28;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t at = 0;
  std::string problem;  // the first error or warning libtiff reports
};

tmsize_t read_bytes(thandle_t handle, void* out, tmsize_t length) {
  Reader& reader = *static_cast<Reader*>(handle);
  if (length < 0 || reader.at >= reader.size) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), reader.size - static_cast<std::size_t>(reader.at));
  std::memcpy(out, reader.data + reader.at, n);
  reader.at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_bytes(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_to(thandle_t handle, toff_t offset, int whence) {
  Reader& reader = *static_cast<Reader*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = reader.at;
  if (whence == SEEK_END) base = reader.size;
  reader.at = base + offset;
  return reader.at;
}

int close_file(thandle_t) { return 0; }
toff_t size_of(thandle_t handle) { return static_cast<Reader*>(handle)->size; }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

// The name libtiff gives the file in its messages, left out of them.
constexpr char kName[] = "picture";

void keep_first(Reader& reader, const char* format, va_list args) {
  if (!reader.problem.empty()) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  const std::string prefix = std::string(kName) + ": ";
  reader.problem = std::strncmp(text, prefix.c_str(), prefix.size()) == 0 ? text + prefix.size() : text;
}

int on_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  keep_first(*static_cast<Reader*>(user), format, args);
  return 1;  // handled: libtiff's global handler (stderr) is not called
}

// A warning is damage too, but for the note of a tag libtiff does not know
// (a private tag of the program that wrote the file, which says nothing
// about the picture).
int on_warning(TIFF*, void* user, const char*, const char* format, va_list args) {
  if (std::strstr(format, "Unknown field with tag") == nullptr) keep_first(*static_cast<Reader*>(user), format, args);
  return 1;
}

struct Tiff {
  TIFF* tiff = nullptr;
  TIFFRGBAImage image{};
  bool begun = false;
  ~Tiff() {
    if (begun) TIFFRGBAImageEnd(&image);
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

struct Options {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  ~Options() { TIFFOpenOptionsFree(options); }
};

std::string damaged(const Reader& reader, const char* otherwise) {
  return std::string("damaged TIFF: ") + (reader.problem.empty() ? otherwise : reader.problem.c_str());
}

// The rows a band holds: a strip's, or a row of tiles'.
std::uint32_t band_rows(TIFF* tiff, std::uint32_t height) {
  std::uint32_t rows = 0;
  if (TIFFIsTiled(tiff) != 0) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  return rows == 0 || rows > height ? height : rows;
}

// libtiff's RGBA interface gives associated (premultiplied) colours
// whatever the file's alpha: the colours are restored, as a PNG gives them.
void unpremultiply(std::uint8_t* rgba, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, rgba += 4) {
    const unsigned alpha = rgba[3];
    for (int c = 0; c < 3; ++c) {
      rgba[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[c] * 255u + alpha / 2) / alpha));
    }
  }
}

// A picture of strips too tall for a band: read a row at a time by
// TIFFReadScanline, which decodes a strip row by row, when its layout is one
// converted here as the RGBA interface converts it (one plane, top row
// first; grey or palette of 1, 2, 4 or 8 bits, RGB of 8, with or without an
// alpha sample). False when it is not such a picture.
struct Scanlines {
  std::uint16_t photometric = 0, bits = 0, samples = 0;
  int alpha = 0;  // EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA, or 0
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  bool wide_map = false;  // a colour map of 16-bit entries (else of 8-bit ones, as some writers give)
};

bool scanline_layout(TIFF* tiff, Scanlines& s) {
  std::uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT, extras = 0, format = SAMPLEFORMAT_UINT;
  std::uint16_t* info = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &s.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &s.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &info);
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &s.photometric) == 0) return false;
  if (TIFFIsTiled(tiff) != 0 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
      format != SAMPLEFORMAT_UINT) {
    return false;
  }
  const bool colour = s.photometric == PHOTOMETRIC_RGB;
  const bool one = s.photometric == PHOTOMETRIC_MINISBLACK || s.photometric == PHOTOMETRIC_MINISWHITE ||
                   s.photometric == PHOTOMETRIC_PALETTE;
  const int colours = colour ? 3 : 1;
  if (!colour && !one) return false;
  if (colour ? s.bits != 8 : (s.bits != 1 && s.bits != 2 && s.bits != 4 && s.bits != 8)) return false;
  if (s.samples != colours && !(s.samples == colours + 1 && extras == 1 && s.bits == 8)) return false;
  if (s.samples == colours + 1) {
    // An extra sample of unspecified meaning is taken as the RGBA interface
    // takes it: associated alpha after RGB, nothing after grey or a palette.
    if (info[0] == EXTRASAMPLE_UNSPECIFIED) {
      s.alpha = colour ? EXTRASAMPLE_ASSOCALPHA : 0;
    } else {
      s.alpha = info[0] == EXTRASAMPLE_UNASSALPHA ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
    }
  }
  if (s.photometric == PHOTOMETRIC_PALETTE) {
    if (s.samples != 1 || TIFFGetField(tiff, TIFFTAG_COLORMAP, &s.red, &s.green, &s.blue) == 0) return false;
    for (std::uint32_t k = 0; k < (1u << s.bits); ++k) s.wide_map |= s.red[k] >= 256 || s.green[k] >= 256 || s.blue[k] >= 256;
  }
  return true;
}

// One decoded row of `s`'s samples to RGBA.
void to_rgba(const Scanlines& s, const std::uint8_t* in, std::uint32_t width, std::uint8_t* out) {
  const unsigned most = (1u << s.bits) - 1;
  for (std::uint32_t x = 0; x < width; ++x, out += 4) {
    if (s.photometric == PHOTOMETRIC_RGB) {
      std::memcpy(out, in + static_cast<std::size_t>(x) * s.samples, 3);
      out[3] = s.alpha != 0 ? in[static_cast<std::size_t>(x) * 4 + 3] : 255;
      continue;
    }
    unsigned value = 0;
    if (s.bits < 8) {  // samples packed in bytes: one sample a pixel, alpha none
      const std::size_t bit = static_cast<std::size_t>(x) * s.bits;
      value = (in[bit / 8] >> (8 - s.bits - bit % 8)) & most;
    } else {
      value = in[static_cast<std::size_t>(x) * s.samples];
    }
    out[3] = s.alpha != 0 ? in[static_cast<std::size_t>(x) * 2 + 1] : 255;
    if (s.photometric == PHOTOMETRIC_PALETTE) {
      const int shift = s.wide_map ? 8 : 0;
      out[0] = static_cast<std::uint8_t>(s.red[value] >> shift);
      out[1] = static_cast<std::uint8_t>(s.green[value] >> shift);
      out[2] = static_cast<std::uint8_t>(s.blue[value] >> shift);
      continue;
    }
    const unsigned level = value * 255 / most;
    std::memset(out, static_cast<int>(s.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level), 3);
  }
}

std::string read_scanlines(TIFF* tiff, Reader& reader, const Scanlines& s, std::uint32_t width, std::uint32_t height,
                           PixelSink& sink) {
  if (std::string refused = sink.begin(static_cast<int>(width), static_cast<int>(height), 4); !refused.empty()) {
    return refused;
  }
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff, line.data(), y, 0) != 1 || !reader.problem.empty()) {
      return damaged(reader, "its pixels cannot be read");
    }
    to_rgba(s, line.data(), width, row.data());
    if (s.alpha == EXTRASAMPLE_ASSOCALPHA) unpremultiply(row.data(), width);
    sink.add(static_cast<int>(y), 0, 1, static_cast<int>(width), row.data());
  }
  return {};
}

}  // namespace

std::string decode_tiff(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Reader reader{data, size, 0, {}};
  Options options;
  if (options.options == nullptr) return "damaged TIFF: the decoder cannot start";
  TIFFOpenOptionsSetErrorHandlerExtR(options.options, on_error, &reader);
  TIFFOpenOptionsSetWarningHandlerExtR(options.options, on_warning, &reader);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, kLargestAllocation);
  Tiff t;
  // "m": no memory mapping (the bytes are read through read_bytes only).
  t.tiff = TIFFClientOpenExt(kName, "rm", &reader, read_bytes, write_bytes, seek_to, close_file, size_of,
                             no_map, no_unmap, options.options);
  if (t.tiff == nullptr || !reader.problem.empty()) return damaged(reader, "it cannot be opened");
  // The chain of directories walked (their counts and links only), so that
  // one that loops or points past the file is damage even though only the
  // first is read.
  if (TIFFNumberOfDirectories(t.tiff) == 0 || !reader.problem.empty()) return damaged(reader, "it has no directory");
  char why[1024] = "";
  if (TIFFRGBAImageOK(t.tiff, why) == 0) return std::string("damaged TIFF: ") + why;
  if (TIFFRGBAImageBegin(&t.image, t.tiff, 1, why) == 0) return std::string("damaged TIFF: ") + why;
  t.begun = true;
  if (!reader.problem.empty()) return damaged(reader, "");
  const std::uint32_t width = t.image.width, height = t.image.height;
  const bool alpha = t.image.alpha != 0;
  const std::uint32_t rows = band_rows(t.tiff, height);
  if (static_cast<std::uint64_t>(width) * rows > kBandPixels) {
    if (Scanlines layout; scanline_layout(t.tiff, layout)) return read_scanlines(t.tiff, reader, layout, width, height, sink);
    return "its strips or tiles of " + std::to_string(rows) + " rows of " + std::to_string(width) +
           " pixels are more than the " + std::to_string(kBandPixels) + " pixels read at once";
  }
  // libtiff would turn each band upright on its own but still give the
  // bands in the file's order; so rows are taken as stored (no turning by
  // libtiff) and put in their place here.
  const std::uint16_t orientation = t.image.orientation;
  if (orientation > ORIENTATION_BOTLEFT) {
    return "a TIFF stored in columns (orientation " + std::to_string(orientation) +
           ") is not read: save it again upright";
  }
  t.image.req_orientation = orientation;
  const bool bottom_first = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT;
  const bool right_first = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
  if (std::string refused = sink.begin(static_cast<int>(width), static_cast<int>(height), 4); !refused.empty()) {
    return refused;
  }
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * rows);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t top = 0; top < height; top += rows) {
    const std::uint32_t count = std::min(rows, height - top);
    t.image.row_offset = static_cast<int>(top);
    if (TIFFRGBAImageGet(&t.image, band.data(), width, count) == 0 || !reader.problem.empty()) {
      return damaged(reader, "its pixels cannot be read");
    }
    for (std::uint32_t r = 0; r < count; ++r) {
      const std::uint32_t* pixels = &band[static_cast<std::size_t>(r) * width];
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* out = &row[static_cast<std::size_t>(x) * 4];
        out[0] = static_cast<std::uint8_t>(TIFFGetR(pixels[x]));
        out[1] = static_cast<std::uint8_t>(TIFFGetG(pixels[x]));
        out[2] = static_cast<std::uint8_t>(TIFFGetB(pixels[x]));
        out[3] = static_cast<std::uint8_t>(TIFFGetA(pixels[x]));
      }
      if (alpha) unpremultiply(row.data(), width);
      if (right_first) {
        for (std::uint32_t x = 0; x < width / 2; ++x) {
          std::swap_ranges(&row[static_cast<std::size_t>(x) * 4], &row[static_cast<std::size_t>(x) * 4 + 4],
                           &row[static_cast<std::size_t>(width - 1 - x) * 4]);
        }
      }
      const std::uint32_t stored = top + r;
      sink.add(static_cast<int>(bottom_first ? height - 1 - stored : stored), 0, 1, static_cast<int>(width), row.data());
    }
  }
  return {};
}

}  // namespace pelnor::make::decoders
