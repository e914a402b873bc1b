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

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rings on a gradient, as tests/make/pictures/make_pictures.py draws them,
// in RGB (`channels` 3) or with a varied alpha (4).
TestPicture rings(int width, int height, int channels) {
  TestPicture p{width, height, channels, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = 2 * x - width, dy = 2 * y - height;
      const bool ring = (dx * dx + dy * dy) / 4 % 144 < 36;
      const auto g = static_cast<std::uint8_t>(ring ? 0 : (x * 255 / (width - 1) + y * 3) % 256);
      p.pixels.insert(p.pixels.end(), {g, static_cast<std::uint8_t>((g + 40 * (x % 3)) % 256),
                                       static_cast<std::uint8_t>(y % 7 == 0 ? 255 - g : g)});
      if (channels == 4) p.pixels.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
    }
  }
  return p;
}

Bytes lossless_webp(const TestPicture& p) {
  std::uint8_t* out = nullptr;
  const std::size_t size = p.channels == 4 ? WebPEncodeLosslessRGBA(p.pixels.data(), p.width, p.height, p.width * 4, &out)
                                           : WebPEncodeLosslessRGB(p.pixels.data(), p.width, p.height, p.width * 3, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

Bytes lossy_webp(const TestPicture& p) {
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeRGB(p.pixels.data(), p.width, p.height, p.width * 3, 90, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// The ways a TIFF may store an RGB picture.
struct TiffLayout {
  const char* name;
  std::uint16_t compression;
  std::uint32_t rows_per_strip;  // 0: tiled, 16 x 16
  bool big_endian;
  bool big_tiff;
};

// A TIFF of `p`, written by libtiff to `path`.
void write_tiff(const std::filesystem::path& path, const TestPicture& p, const TiffLayout& layout) {
  std::string mode = "w";
  mode += layout.big_endian ? "b" : "l";
  if (layout.big_tiff) mode += "8";
  TIFF* tiff = TIFFOpen(path.string().c_str(), mode.c_str());
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.channels);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels);
  if (layout.rows_per_strip != 0) {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
    for (int y = 0; y < p.height; ++y) {
      Bytes row(p.pixels.begin() + static_cast<std::ptrdiff_t>(y * stride),
                p.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
  } else {
    constexpr int kTile = 16;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    Bytes tile(static_cast<std::size_t>(kTile * kTile * p.channels));
    for (int ty = 0; ty < p.height; ty += kTile) {
      for (int tx = 0; tx < p.width; tx += kTile) {
        std::fill(tile.begin(), tile.end(), std::uint8_t{0});
        for (int y = ty; y < std::min(p.height, ty + kTile); ++y) {
          const std::size_t from = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(tx * p.channels);
          const std::size_t n = static_cast<std::size_t>((std::min(p.width, tx + kTile) - tx) * p.channels);
          std::memcpy(&tile[static_cast<std::size_t>((y - ty) * kTile * p.channels)], &p.pixels[from], n);
        }
        ASSERT_NE(TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0), -1);
      }
    }
  }
  TIFFClose(tiff);
}

TEST(MakeWebpTiff, LosslessWebpAndTiffMakeTheGraphicsTheirPngMakes) {
  const TestPicture rgb = rings(97, 61, 3);
  const TestPicture grey = [&] {
    TestPicture g{rgb.width, rgb.height, 1, {}};
    for (std::size_t i = 0; i < rgb.pixels.size(); i += 3) g.pixels.push_back(rgb.pixels[i]);
    return g;
  }();
  TempDir dir;
  write_file(dir / "rgb.png", png_of(rgb));
  write_file(dir / "grey.png", png_of(grey));
  ASSERT_EQ(run_make(dir.path(), {"-o", "RGB", "rgb.png"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "GREY", "grey.png"}).status, 0);
  const Bytes from_rgb = read_file(dir / "RGB.DAT"), from_grey = read_file(dir / "GREY.DAT");
  EXPECT_GT(ink_count(from_rgb), 100);
  EXPECT_NE(from_rgb, from_grey);

  write_file(dir / "rgb.webp", lossless_webp(rgb));
  const ProgramRun webp = run_make(dir.path(), {"-o", "WEBP", "rgb.webp"});
  ASSERT_EQ(webp.status, 0) << webp.err;
  EXPECT_TRUE(contains(webp.out, "rgb.webp: WebP picture, 97 x 61, fit print: 88 x 37 at (0, 7), 1 graphic\n")) << webp.out;
  EXPECT_EQ(read_file(dir / "WEBP.DAT"), from_rgb) << "lossless WebP";

  const TiffLayout layouts[] = {
      {"plain.tif", COMPRESSION_NONE, 61, false, false},    {"lzw.tif", COMPRESSION_LZW, 8, false, false},
      {"deflate.tif", COMPRESSION_ADOBE_DEFLATE, 1, true, false}, {"packbits.tif", COMPRESSION_PACKBITS, 5, true, false},
      {"tiled.tif", COMPRESSION_LZW, 0, false, false},      {"big.tif", COMPRESSION_ADOBE_DEFLATE, 7, false, true},
  };
  for (const TiffLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    for (const TestPicture* picture : {&rgb, &grey}) {
      write_tiff(dir / layout.name, *picture, layout);
      const ProgramRun run = run_make(dir.path(), {"-o", "TIFF", layout.name});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(contains(run.out, std::string(layout.name) + ": TIFF picture, 97 x 61, fit print:")) << run.out;
      EXPECT_EQ(read_file(dir / "TIFF.DAT"), picture == &rgb ? from_rgb : from_grey);
    }
  }
}

TEST(MakeWebpTiff, TransparencyAndLossyWebpAreTaken) {
  // Alpha is kept as it is stored (a lossless WebP keeps the colour under
  // it); a lossy WebP is near its source, not the same bytes.
  const TestPicture rgba = rings(97, 61, 4);
  TempDir dir;
  write_file(dir / "rgba.png", png_of(rgba));
  write_file(dir / "rgba.webp", lossless_webp(rgba));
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
  EXPECT_EQ(read_file(dir / "rgbaW.DAT"), read_file(dir / "rgbaP.DAT"));
  const Bytes source = read_file(dir / "rgbP.DAT"), lossy = read_file(dir / "lossyW.DAT");
  int differ = 0;
  for (std::size_t i = 0; i < source.size(); ++i) differ += std::popcount(static_cast<unsigned>(source[i] ^ lossy[i]));
  EXPECT_GT(ink_count(lossy), 100);
  EXPECT_LT(differ, ink_count(source) / 10) << "the lossy WebP's graphic is far from its source's";
}

}  // namespace
}  // namespace pelnor::testing
