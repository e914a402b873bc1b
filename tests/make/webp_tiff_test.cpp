// WebP and TIFF pictures given to pelnor-make: lossless ones make the very
// graphic the same pixels make as a PNG, however they are stored, and
// hostile or damaged ones are refused with their reason and status 1, the
// folder left as it was. The pictures are made here: by libwebp's and
// libtiff's own encoders for the good ones, byte by byte for the bad.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>

#include "make_support.hpp"

namespace pelnor::testing {
namespace {

// True when `part` occurs anywhere in `text`; an empty `part` is always found, so every message
// checked below is a non-empty prefix or phrase.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rings on a gradient, as tests/make/pictures/make_pictures.py draws them,
// in RGB (`channels` 3) or with a varied alpha (4).
TestPicture rings(int width, int height, int channels) {
  // Pixels are stored row by row, `channels` bytes each, so a picture of width w holds w * h *
  // channels bytes once the loops end.
  TestPicture p{width, height, channels, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Doubled offsets from the centre keep odd sizes exact: for width 97, x = 48 gives dx = -1,
      // and dividing the squared sum by 4 turns it back into a squared distance in pixels.
      const int dx = 2 * x - width, dy = 2 * y - height;
      // Bands are taken in squared distance modulo 144, so each ring takes a quarter of every band
      // and the rings thin outward; the centre pixel gives 0 and is inked.
      const bool ring = (dx * dx + dy * dy) / 4 % 144 < 36;
      // Ring pixels are black; the rest ramp from 0 at the left to 255 at the right, plus 3 per
      // row, wrapped at 256. `width - 1` divides, so width must be at least 2.
      const auto g = static_cast<std::uint8_t>(ring ? 0 : (x * 255 / (width - 1) + y * 3) % 256);
      // Red is the gradient value, green shifts it by 40 per column modulo 3, and blue is inverted
      // on every seventh row, so the three channels differ and a grey conversion is not the
      // identity.
      p.pixels.insert(p.pixels.end(), {g, static_cast<std::uint8_t>((g + 40 * (x % 3)) % 256),
                                       static_cast<std::uint8_t>(y % 7 == 0 ? 255 - g : g)});
      // Alpha ramps from 0 in the first column to 255 in the last, covering fully transparent,
      // partly transparent and opaque pixels.
      if (channels == 4) p.pixels.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
    }
  }
  return p;
}

Bytes lossless_webp(const TestPicture& p) {
  std::uint8_t* out = nullptr;
  // The stride is one packed row of pixels, matching how `rings` stores them; the encoder
  // allocates `out` and returns the encoded size.
  const std::size_t size = p.channels == 4 ? WebPEncodeLosslessRGBA(p.pixels.data(), p.width, p.height, p.width * 4, &out)
                                           : WebPEncodeLosslessRGB(p.pixels.data(), p.width, p.height, p.width * 3, &out);
  // Copied out before `WebPFree`, since the encoder's buffer must be released through libwebp
  // rather than by the vector.
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

Bytes lossy_webp(const TestPicture& p) {
  std::uint8_t* out = nullptr;
  // Only the RGB encoder is used, so `p` must have three channels; quality 90 keeps the result
  // close to, but not equal to, the source.
  const std::size_t size = WebPEncodeRGB(p.pixels.data(), p.width, p.height, p.width * 3, 90, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// The ways a TIFF may store an RGB picture.
struct TiffLayout {
  const char* name;
  std::uint16_t compression;
  // A strip height equal to the picture height (61 here) stores the whole picture as one strip.
  std::uint32_t rows_per_strip;  // 0: tiled, 16 x 16
  // Picks libtiff's "b" or "l" open mode, so both byte orders reach the reader.
  bool big_endian;
  bool big_tiff;
};

// A TIFF of `p`, written by libtiff to `path`; with another `orientation`
// than top-left (strips only), its rows and columns stored as it says.
void write_tiff(const std::filesystem::path& path, const TestPicture& p, const TiffLayout& layout,
                std::uint16_t orientation = ORIENTATION_TOPLEFT) {
  // libtiff's open mode is built as "w" plus "b" or "l" for byte order, plus "8" for BigTIFF.
  std::string mode = "w";
  mode += layout.big_endian ? "b" : "l";
  if (layout.big_tiff) mode += "8";
  TIFF* tiff = TIFFOpen(path.string().c_str(), mode.c_str());
  // In a void helper a failed ASSERT only returns from it, so the caller goes on and meets the
  // missing file.
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.channels);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  // Only the four orientations without swapped axes are handled; bottom-first reverses row order
  // and right-first reverses each row's pixels.
  const bool bottom_first = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT;
  const bool right_first = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
  // Bytes per picture row; width and channels are widened first so the products below cannot
  // overflow int.
  const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels);
  if (layout.rows_per_strip != 0) {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
    for (int y = 0; y < p.height; ++y) {
      const int from = bottom_first ? p.height - 1 - y : y;
      // `from` is the picture row that belongs in storage row `y`: for a bottom-first TIFF of
      // height 61, storage row 0 takes picture row 60.
      Bytes row(p.pixels.begin() + static_cast<std::ptrdiff_t>(from * stride),
                p.pixels.begin() + static_cast<std::ptrdiff_t>((from + 1) * stride));
      if (right_first) {
        for (int x = 0; x < p.width / 2; ++x) {
          for (int c = 0; c < p.channels; ++c) {
            // Pixels are swapped whole, channel by channel, so colours stay intact while the row
            // is mirrored; an odd width leaves its middle pixel in place.
            std::swap(row[static_cast<std::size_t>(x * p.channels + c)],
                      row[static_cast<std::size_t>((p.width - 1 - x) * p.channels + c)]);
          }
        }
      }
      // TIFFWriteScanline returns 1 on success; the row index given is the storage row, not the
      // picture row.
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
  } else {
    constexpr int kTile = 16;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    // One 16 x 16 tile buffer, reused for every tile and cleared first, so the parts of edge tiles
    // lying past the picture are zeros, not the previous tile's pixels.
    Bytes tile(static_cast<std::size_t>(kTile * kTile * p.channels));
    for (int ty = 0; ty < p.height; ty += kTile) {
      // For 97 x 61 this writes 7 x 4 tiles; the last column of tiles holds one real pixel (x =
      // 96) in each of its rows.
      for (int tx = 0; tx < p.width; tx += kTile) {
        std::fill(tile.begin(), tile.end(), std::uint8_t{0});
        for (int y = ty; y < std::min(p.height, ty + kTile); ++y) {
          const std::size_t from = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(tx * p.channels);
          // `n` clips the copy to the columns inside the picture, so edge tiles never read past a
          // row's end.
          const std::size_t n = static_cast<std::size_t>((std::min(p.width, tx + kTile) - tx) * p.channels);
          std::memcpy(&tile[static_cast<std::size_t>((y - ty) * kTile * p.channels)], &p.pixels[from], n);
        }
        // TIFFWriteTile returns -1 on failure; the tile is addressed by its top-left pixel.
        ASSERT_NE(TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0), -1);
      }
    }
  }
  // Closing writes the directory; without it the file on disk is incomplete.
  TIFFClose(tiff);
}

TEST(MakeWebpTiff, LosslessWebpAndTiffMakeTheGraphicsTheirPngMakes) {
  // 97 x 61 divides neither by 16 nor by most strip heights below, so partial strips and edge
  // tiles get exercised.
  const TestPicture rgb = rings(97, 61, 3);
  const TestPicture grey = [&] {
    TestPicture g{rgb.width, rgb.height, 1, {}};
    // Grey is the red channel, which equals the gradient value `g`.
    for (std::size_t i = 0; i < rgb.pixels.size(); i += 3) g.pixels.push_back(rgb.pixels[i]);
    return g;
  }();
  TempDir dir;
  write_file(dir / "rgb.png", png_of(rgb));
  write_file(dir / "grey.png", png_of(grey));
  ASSERT_EQ(run_make(dir.path(), {"-o", "RGB", "rgb.png"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "GREY", "grey.png"}).status, 0);
  const Bytes from_rgb = read_file(dir / "RGB.DAT"), from_grey = read_file(dir / "GREY.DAT");
  // The reference graphics must be neither blank nor equal, or the comparisons below would pass
  // for the wrong picture.
  EXPECT_GT(ink_count(from_rgb), 100);
  EXPECT_NE(from_rgb, from_grey);

  write_file(dir / "rgb.webp", lossless_webp(rgb));
  const ProgramRun webp = run_make(dir.path(), {"-o", "WEBP", "rgb.webp"});
  ASSERT_EQ(webp.status, 0) << webp.err;
  // The exact report line pins the size and fit, so a WebP decoded at a different size would fail
  // here before the bytes are compared.
  EXPECT_TRUE(contains(webp.out, "rgb.webp: WebP picture, 97 x 61, fit print: 88 x 37 at (0, 7), 1 graphic\n")) << webp.out;
  EXPECT_EQ(read_file(dir / "WEBP.DAT"), from_rgb) << "lossless WebP";

  // Strip heights 1, 5, 7 and 8 leave a short last strip (61 = 7 * 8 + 5), 61 gives one strip, 0
  // gives tiles; both byte orders, four compressions and one BigTIFF are covered.
  const TiffLayout layouts[] = {
      {"plain.tif", COMPRESSION_NONE, 61, false, false},    {"lzw.tif", COMPRESSION_LZW, 8, false, false},
      {"deflate.tif", COMPRESSION_ADOBE_DEFLATE, 1, true, false}, {"packbits.tif", COMPRESSION_PACKBITS, 5, true, false},
      {"tiled.tif", COMPRESSION_LZW, 0, false, false},      {"big.tif", COMPRESSION_ADOBE_DEFLATE, 7, false, true},
  };
  for (const TiffLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // Each layout is written twice under the same name, once for each picture, and each result is
    // checked against that picture's PNG graphic.
    for (const TestPicture* picture : {&rgb, &grey}) {
      write_tiff(dir / layout.name, *picture, layout);
      const ProgramRun run = run_make(dir.path(), {"-o", "TIFF", layout.name});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(contains(run.out, std::string(layout.name) + ": TIFF picture, 97 x 61, fit print:")) << run.out;
      EXPECT_EQ(read_file(dir / "TIFF.DAT"), picture == &rgb ? from_rgb : from_grey);
    }
  }

  // Stored bottom first or right to left, in several strips or in one that
  // libtiff reads in pieces: the same picture, so the same graphic.
  const struct {
    TiffLayout layout;
    std::uint16_t orientation;
  } turned[] = {
      {{"bottom.tif", COMPRESSION_NONE, 8, false, false}, ORIENTATION_BOTLEFT},
      {{"bottom-one-strip.tif", COMPRESSION_NONE, 61, false, false}, ORIENTATION_BOTLEFT},
      {{"right.tif", COMPRESSION_LZW, 8, false, false}, ORIENTATION_TOPRIGHT},
      {{"both.tif", COMPRESSION_NONE, 5, true, false}, ORIENTATION_BOTRIGHT},
  };
  // "bottom-one-strip" puts all 61 reversed rows in a single strip, the case the comment above
  // says libtiff reads in pieces.
  for (const auto& [layout, orientation] : turned) {
    SCOPED_TRACE(layout.name);
    for (const TestPicture* picture : {&rgb, &grey}) {
      write_tiff(dir / layout.name, *picture, layout, orientation);
      const ProgramRun run = run_make(dir.path(), {"-o", "TIFF", "--overwrite", layout.name});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read_file(dir / "TIFF.DAT"), picture == &rgb ? from_rgb : from_grey);
    }
  }
}

TEST(MakeWebpTiff, AFolderOfWebpAndTiffPicturesIsRead) {
  // Told by their names (.webp, .tif, .tiff, any case), as the other kinds.
  const TestPicture rgb = rings(97, 61, 3);
  TempDir dir;
  // The folder mixes an upper-case WEBP suffix, a lower-case tif and a mixed-case Tiff.
  std::filesystem::create_directory(dir / "art");
  write_file(dir / "art" / "a.WEBP", lossless_webp(rgb));
  write_tiff(dir / "art" / "b.tif", rgb, {"b.tif", COMPRESSION_LZW, 8, false, false});
  write_tiff(dir / "art" / "c.Tiff", rgb, {"c.Tiff", COMPRESSION_NONE, 61, true, false});
  write_file(dir / "a.png", png_of(rgb));
  ASSERT_EQ(run_make(dir.path(), {"-o", "PNG", "a.png"}).status, 0);
  const ProgramRun run = run_make(dir.path(), {"-o", "ART", "art"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes one = read_file(dir / "PNG.DAT");
  // All three pictures hold the same pixels, so the folder's graphic is three copies of the PNG
  // one; this checks each file was read, not their order.
  EXPECT_EQ(read_file(dir / "ART.DAT"), concat({one, one, one})) << run.out;
}

TEST(MakeWebpTiff, TransparencyAndLossyWebpAreTaken) {
  // Alpha is kept as it is stored (a lossless WebP keeps the colour under
  // it); a lossy WebP is near its source, not the same bytes.
  const TestPicture rgba = rings(97, 61, 4);
  TempDir dir;
  write_file(dir / "rgba.png", png_of(rgba));
  write_file(dir / "rgba.webp", lossless_webp(rgba));
  // Starts all white (255 in every channel) with a block over rows 15 to 44 and columns 20 to 69.
  TestPicture rgb{97, 61, 3, Bytes(97 * 61 * 3, 255)};  // a dark red block on white
  for (int y = 15; y < 45; ++y) {
    for (int x = 20; x < 70; ++x) std::memcpy(&rgb.pixels[static_cast<std::size_t>((y * 97 + x) * 3)], "\x60\x10\x10", 3);
  }
  write_file(dir / "rgb.png", png_of(rgb));
  write_file(dir / "lossy.webp", lossy_webp(rgb));
  for (const auto& [name, out] : {std::pair{"rgba.png", "rgbaP"}, {"rgba.webp", "rgbaW"}, {"rgb.png", "rgbP"},
                                   {"lossy.webp", "lossyW"}}) {
    // A fixed threshold, so that the lossy picture's small errors are not
    // spread by a dither into a different pattern.
    const ProgramRun run = run_make(dir.path(), {"--dither", "none", "--threshold", "128", "-o", out, name});
    ASSERT_EQ(run.status, 0) << name << run.err;
  }
  // Lossless alpha must give byte-for-byte the PNG's graphic.
  EXPECT_EQ(read_file(dir / "rgbaW.DAT"), read_file(dir / "rgbaP.DAT"));
  const Bytes source = read_file(dir / "rgbP.DAT"), lossy = read_file(dir / "lossyW.DAT");
  int differ = 0;
  // XOR then popcount counts the bits that differ between the two graphics; `source` gives the
  // length, so both are expected to be the same size.
  for (std::size_t i = 0; i < source.size(); ++i) differ += std::popcount(static_cast<unsigned>(source[i] ^ lossy[i]));
  EXPECT_GT(ink_count(lossy), 100);
  // Under a tenth of the source's ink may differ: close to the source, while the lower bound above
  // keeps an all-blank result from passing.
  EXPECT_LT(differ, ink_count(source) / 10) << "the lossy WebP's graphic is far from its source's";
}


// A directory entry of a hand-made TIFF: a SHORT or LONG tag and its values.
struct TiffEntry {
  std::uint16_t tag;
  // SHORT values take 2 bytes each and LONG 4; no other types are written.
  std::uint16_t type;  // 3 SHORT, 4 LONG
  std::vector<std::uint32_t> values;
};

void put(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
  // The buffer grows to fit, so a value can be placed past the current end; bytes go low first, so
  // put(b, 4, 72, 4) writes 48 00 00 00 in hex.
  if (b.size() < at + static_cast<std::size_t>(bytes)) b.resize(at + static_cast<std::size_t>(bytes));
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A little-endian TIFF: its header, `pixels` from byte 8, one directory of
// `entries` in the order given, their arrays after it, and `next` as the
// next directory's place.
Bytes tiff_bytes(const Bytes& pixels, const std::vector<TiffEntry>& entries, std::uint32_t next = 0) {
  // "II" marks little-endian and 42 is TIFF's magic; `put` below grows the header to 8 bytes
  // before the pixels are inserted at its end.
  Bytes b = {'I', 'I', 42, 0};
  // The directory starts at the first even offset after the pixels: 64 pixel bytes give (8 + 64 +
  // 1) & ~1 = 72, the value the self-looping case passes as `next`.
  const std::size_t directory = (8 + pixels.size() + 1) & ~std::size_t{1};
  put(b, 4, static_cast<std::uint32_t>(directory), 4);
  b.insert(b.begin() + 8, pixels.begin(), pixels.end());
  put(b, directory, static_cast<std::uint32_t>(entries.size()), 2);
  // Arrays too long for an entry go after the count, the 12-byte entries and the 4-byte
  // next-directory offset, in entry order.
  std::size_t arrays = directory + 2 + entries.size() * 12 + 4;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const TiffEntry& e = entries[k];
    const std::size_t at = directory + 2 + k * 12;
    const int bytes = e.type == 3 ? 2 : 4;
    put(b, at, e.tag, 2);
    put(b, at + 2, e.type, 2);
    put(b, at + 4, static_cast<std::uint32_t>(e.values.size()), 4);
    // Values fitting in 4 bytes sit in the entry itself; longer ones, like eight LONG strip
    // offsets (32 bytes), are written at `arrays` and the entry holds their offset.
    if (e.values.size() * static_cast<std::size_t>(bytes) <= 4) {
      for (std::size_t i = 0; i < e.values.size(); ++i) put(b, at + 8 + i * static_cast<std::size_t>(bytes), e.values[i], bytes);
    } else {
      put(b, at + 8, static_cast<std::uint32_t>(arrays), 4);
      for (const std::uint32_t v : e.values) put(b, arrays, v, bytes), arrays += static_cast<std::size_t>(bytes);
    }
  }
  // A `next` of 0 ends the chain; any other value points to another directory, in range or not.
  put(b, directory + 2 + entries.size() * 12, next, 4);
  return b;
}

// The entries of an 8 x 8 grey picture of one strip a row, its strips at
// `offsets` (each 8 bytes).
std::vector<TiffEntry> grey_entries(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& offsets) {
  // Per TIFF's tag numbers: width, height, 8 bits a sample, no compression, black-is-zero grey,
  // the strip offsets, one sample a pixel, one row a strip, and byte counts of `width` per strip.
  return {{256, 4, {width}},  {257, 4, {height}}, {258, 3, {8}}, {259, 3, {1}},
          {262, 3, {1}},      {273, 4, offsets},  {277, 3, {1}}, {278, 4, {1}},
          {279, 4, std::vector<std::uint32_t>(offsets.size(), width)}};
}

std::vector<std::uint32_t> rows_at(std::uint32_t first, int count, std::uint32_t step) {
  std::vector<std::uint32_t> offsets;
  // rows_at(8, 8, 8) gives 8, 16, ..., 64: eight 8-byte rows laid end to end from byte 8, where
  // `tiff_bytes` puts the pixels.
  for (int i = 0; i < count; ++i) offsets.push_back(first + static_cast<std::uint32_t>(i) * step);
  return offsets;
}

struct Refused {
  const char* what;
  const char* file;
  Bytes bytes;
  // Expected text after "pelnor-make: "; for several cases only the leading part, as the library's
  // own wording follows.
  std::string message;
};

TEST(MakeWebpTiff, HostileWebpAndTiffAreRefusedAndNothingChanges) {
  TempDir made;
  const TestPicture rgb = rings(97, 61, 3);
  const Bytes webp = lossless_webp(rgb);
  // A deflate TIFF, so that cutting it in half breaks compressed strip data as well as the
  // directory.
  write_tiff(made / "good.tif", rgb, {"good.tif", COMPRESSION_ADOBE_DEFLATE, 8, false, false});
  const Bytes tiff = read_file(made / "good.tif");
  const Bytes cut_webp(webp.begin(), webp.begin() + static_cast<std::ptrdiff_t>(webp.size() / 2));
  const Bytes cut_tiff(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(tiff.size() / 2));
  Bytes bad_signature = webp;
  bad_signature[20] = 0x2E;  // VP8L's signature byte is 2F
  Bytes lying_chunk = webp;  // its VP8L chunk 1000 bytes longer than its container
  // The VP8L chunk's size field sits at byte 16, after the 12-byte RIFF header and the chunk's
  // 4-byte name.
  put(lying_chunk, 16, static_cast<std::uint32_t>(webp.size() - 20 + 1000), 4);
  Bytes lying_riff = webp;  // its container longer than the file
  // The RIFF size field counts from byte 8, so adding 92 here makes the container need size + 100
  // bytes, the number the message expects.
  put(lying_riff, 4, static_cast<std::uint32_t>(webp.size() + 92), 4);
  // A VP8X header: a 16384 x 16384 canvas in 30 bytes.
  Bytes huge_webp = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
                     0, 0, 0, 0, 0xFF, 0x3F, 0, 0xFF, 0x3F, 0};
  Bytes animated = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
                    0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'N', 'I', 'M', 6, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  // 64 bytes of 0x80: an 8 x 8 mid-grey picture, one byte a pixel.
  const Bytes rows(64, 0x80);
  Bytes unsorted_entries = tiff_bytes(rows, [&] {
    auto e = grey_entries(8, 8, rows_at(8, 8, 8));
    // Swapping the first two entries breaks the ascending tag order TIFF directories keep.
    std::swap(e[0], e[1]);
    return e;
  }());
  auto long_entries = grey_entries(8, 8, rows_at(8, 8, 8));
  // Each of the eight strip byte counts claims nearly 2 GiB in a file of a few hundred bytes.
  long_entries.back().values.assign(8, 0x7FFFFFF0);
  const Bytes long_strips = tiff_bytes(rows, long_entries);
  // One PackBits strip of 4096 x 4200 white pixels of 16 bits: more than a
  // band holds, and of no layout read a row at a time.
  Bytes tall_rows;
  for (int y = 0; y < 4200; ++y) {
    // Each row is 64 runs of 2 encoded bytes, decoding to 64 * 128 = 8192 bytes: 4096 pixels of 16
    // bits.
    for (int run = 0; run < 64; ++run) tall_rows.insert(tall_rows.end(), {0x81, 0xFF});  // 128 bytes of FF
  }
  const Bytes tall = tiff_bytes(tall_rows, {{256, 4, {4096}}, {257, 4, {4200}}, {258, 3, {16}}, {259, 3, {32773}},
                                            {262, 3, {1}}, {273, 4, {8}}, {277, 3, {1}}, {278, 4, {4200}},
                                            {279, 4, {static_cast<std::uint32_t>(tall_rows.size())}}});
  // Built exactly as huge.tif is below, so the file size named in its message matches.
  const std::string size = std::to_string(tiff_bytes(rows, grey_entries(100000, 100000, rows_at(8, 8, 8))).size());
  const Refused cases[] = {
      {"a WebP cut in half", "cut.webp", cut_webp,
       "cut.webp: truncated WebP: its RIFF container needs " + std::to_string(webp.size()) + " bytes, and the file has " +
           std::to_string(webp.size() / 2) + "\n"},
      {"a WebP whose VP8L signature is wrong", "sign.webp", bad_signature, "sign.webp: damaged WebP: "},
      {"a WebP chunk longer than its container", "chunk.webp", lying_chunk,
       "chunk.webp: damaged WebP: its VP8L chunk at byte 12 needs " + std::to_string(webp.size() - 20 + 1000 + 8) +
           " bytes, and its RIFF container has " + std::to_string(webp.size() - 12) + " more\n"},
      {"a WebP container longer than its file", "riff.webp", lying_riff,
       "riff.webp: truncated WebP: its RIFF container needs " + std::to_string(webp.size() + 100) +
           " bytes, and the file has " + std::to_string(webp.size()) + "\n"},
      {"a WebP header claiming 16384 x 16384", "huge.webp", huge_webp,
       "huge.webp: is 16384 x 16384 pixels, more than the largest picture read from a file of 30 bytes"},
      {"an animated WebP", "moving.webp", animated,
       "moving.webp: animated WebP pictures are not read: save a frame as a still picture\n"},
      {"a TIFF cut in half", "cut.tif", cut_tiff, "cut.tif: damaged TIFF: "},
      {"a TIFF whose directory is past its end", "far.tif", Bytes{'I', 'I', 42, 0, 0, 0, 0, 1, 0, 0}, "far.tif: damaged TIFF: "},
      {"a TIFF header claiming 100000 x 100000", "huge.tif", tiff_bytes(rows, grey_entries(100000, 100000, rows_at(8, 8, 8))),
       "huge.tif: is 100000 x 100000 pixels, more than the largest picture read from a file of " + size + " bytes"},
      {"TIFF strips past the file's end", "strips.tif", tiff_bytes(rows, grey_entries(8, 8, rows_at(0x10000000, 8, 0x1000000))),
       "strips.tif: damaged TIFF: "},
      {"TIFF strips longer than the file", "long.tif", long_strips, "long.tif: damaged TIFF: "},
      {"a TIFF's next directory past its end", "next.tif", tiff_bytes(rows, grey_entries(8, 8, rows_at(8, 8, 8)), 0x7FFFFFF0),
       "next.tif: damaged TIFF: "},
      {"a TIFF strip of more pixels than a band holds", "tall.tif", tall,
       "tall.tif: its strips or tiles of 4200 rows of 4096 pixels are more than the 16777216 pixels read at once\n"},
      {"TIFF tags out of order", "order.tif", unsorted_entries, "order.tif: damaged TIFF: "},
      {"a TIFF directory that is its own next", "loop.tif", tiff_bytes(rows, grey_entries(8, 8, rows_at(8, 8, 8)), 72),
       "loop.tif: damaged TIFF: TIFF directory 0 has IFD looping to directory 0 at offset 0x48 (72)\n"},
  };
  // Each case runs in a fresh folder holding only the bad picture and a file that must survive, so
  // any write, removal or leftover temporary file shows in the snapshot.
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / c.file, c.bytes);
    write_file(dir / "BYSTANDER.DAT", Bytes(572, 0x5A));
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "pelnor-make: " + c.message)) << run.err;
    // The summary line proves the refusal ends the run, with status 1, rather than being skipped.
    EXPECT_TRUE(contains(run.err, "pelnor-make: nothing written: 1 SOURCE of 1 could not be used")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "the folder changed";
  }
}

TEST(MakeWebpTiff, AStripTooTallForABandIsReadARowAtATime) {
  // A bilevel scan of 4096 x 4200 (white is 0), its top 2100 rows black, as
  // one PackBits strip and as strips of 64 rows: the same graphic.
  Bytes rows;
  for (int y = 0; y < 4200; ++y) {
    // Four runs of 128 bytes make 512 bytes, 4096 one-bit pixels, encoded in 8 bytes a row; 0xFF
    // rows are all black, as white is 0 here.
    for (int run = 0; run < 4; ++run) rows.insert(rows.end(), {0x81, static_cast<std::uint8_t>(y < 2100 ? 0xFF : 0)});
  }
  const auto scan = [&](std::uint32_t strip_rows) {
    std::vector<std::uint32_t> offsets, counts;
    // With 64-row strips this makes 66 strips, the last of 40 rows, 320 encoded bytes.
    for (std::uint32_t y = 0; y < 4200; y += strip_rows) {
      offsets.push_back(8 + y * 8);
      counts.push_back(std::min(strip_rows, 4200 - y) * 8);
    }
    // One sample of 1 bit, PackBits, white-is-zero, so the reader must invert the bits it unpacks.
    return tiff_bytes(rows, {{256, 4, {4096}}, {257, 4, {4200}}, {258, 3, {1}}, {259, 3, {32773}}, {262, 3, {0}},
                             {273, 4, offsets}, {277, 3, {1}}, {278, 4, {strip_rows}}, {279, 4, counts}});
  };
  TempDir dir;
  write_file(dir / "one.tif", scan(4200));
  write_file(dir / "many.tif", scan(64));
  const ProgramRun one = run_make(dir.path(), {"-o", "ONE", "one.tif"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(contains(one.out, "one.tif: TIFF picture, 4096 x 4200, fit print:")) << one.out;
  ASSERT_EQ(run_make(dir.path(), {"-o", "MANY", "many.tif"}).status, 0);
  const Bytes graphic = read_file(dir / "ONE.DAT");
  EXPECT_EQ(graphic, read_file(dir / "MANY.DAT"));
  EXPECT_GT(ink_count(graphic), 300);
  // The graphic is kept away from both all-blank and all-inked, as half of the scan is black.
  EXPECT_LT(ink_count(graphic), 88 * 52 - 300);

  // Grey with an extra sample of unspecified meaning, which is no alpha:
  // its top half black (extra sample 0), its bottom half white. Read a row
  // at a time or in bands, the same half-inked graphic.
  Bytes pairs;
  for (int y = 0; y < 4200; ++y) {
    // Each run repeats one byte 128 times across 64 grey-and-extra pairs, so grey and extra sample
    // share a value: both 0 in the top half, both 255 in the bottom.
    for (int run = 0; run < 64; ++run) pairs.insert(pairs.end(), {0x81, static_cast<std::uint8_t>(y < 2100 ? 0 : 0xFF)});
  }
  const auto grey_extra = [&](std::uint32_t strip_rows) {
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t y = 0; y < 4200; y += strip_rows) {
      // Each row encodes to 128 bytes, so strip offsets and counts step by 128 per row.
      offsets.push_back(8 + y * 128);
      counts.push_back(std::min(strip_rows, 4200 - y) * 128);
    }
    // Two 8-bit sample sizes fit inside the entry, and the extra-sample entry's 0 marks the second
    // sample as unspecified, so it must not be taken as alpha.
    return tiff_bytes(pairs, {{256, 4, {4096}}, {257, 4, {4200}}, {258, 3, {8, 8}}, {259, 3, {32773}}, {262, 3, {1}},
                              {273, 4, offsets}, {277, 3, {2}}, {278, 4, {strip_rows}}, {279, 4, counts},
                              {338, 3, {0}}});
  };
  write_file(dir / "grey-one.tif", grey_extra(4200));
  write_file(dir / "grey-many.tif", grey_extra(64));
  ASSERT_EQ(run_make(dir.path(), {"-o", "GONE", "grey-one.tif"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "GMANY", "grey-many.tif"}).status, 0);
  const Bytes grey = read_file(dir / "GONE.DAT");
  EXPECT_EQ(grey, read_file(dir / "GMANY.DAT"));
  // Only a lower bound here: the extra samples are ignored, so the top half stays black and inked.
  EXPECT_GT(ink_count(grey), 300);
}

TEST(MakeWebpTiff, AWebpOrTiffIsToldByItsSignatureBeforeAnyDiskImage) {
  // A ProDOS image whose first bytes are made a WebP's or a TIFF's is that
  // picture, damaged, not the volume its blocks still hold.
  TempDir dir;
  write_file(dir / "ART.DAT", concat({ink_rectangle(0, 0, 10, 10)}));
  // A real ProDOS image from pelnor-disk, so everything past the overwritten first bytes is still
  // a valid volume.
  ASSERT_EQ(run_program(PELNOR_DISK_EXE, dir.path(), {"-o", "ART.po", "ART"}).status, 0);
  const Bytes image = read_file(dir / "ART.po");
  const struct {
    const char* file;
    Bytes start;
    const char* message;
  } cases[] = {
      {"ART.webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, "pelnor-make: ART.webp: damaged WebP: "},
      {"ART.tif", {'M', 'M', 0, 42}, "pelnor-make: ART.tif: damaged TIFF: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes bytes = image;
    // Only the leading bytes change: a RIFF header claiming 4 bytes, or a big-endian TIFF header
    // whose directory offset is whatever the image held.
    std::copy(c.start.begin(), c.start.end(), bytes.begin());
    write_file(dir / c.file, bytes);
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    // No mention of a volume shows the file was taken as a picture by its signature, not read as a
    // disk image.
    EXPECT_FALSE(contains(run.err, "volume")) << run.err;
    EXPECT_TRUE(snapshot_tree(dir.path()) == before);
  }
}

}  // namespace
}  // namespace pelnor::testing
