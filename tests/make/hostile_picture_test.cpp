// Hostile and damaged pictures given to pelnor-make: each is refused with
// its reason and status 1, every file in the folder left as it was, or (a
// top-down or run-length coded BMP, a picture larger than the old limits)
// taken as the picture it is. The pictures are made here, byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef PELNOR_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

#include "make_support.hpp"

namespace pelnor::testing {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An 8-bit BMP of `colours` palette entries (entry k grey level k * 255 /
// (colours - 1)), `height` negative for a top-down one, pixels as given
// (already padded rows, or run-length code when `rle8`).
Bytes bmp8(int width, int height, int colours, const Bytes& pixels, bool rle8 = false) {
  const std::size_t at = 14 + 40 + static_cast<std::size_t>(colours) * 4;
  Bytes b(at, 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(at + pixels.size()));
  put32(b, 10, static_cast<std::uint32_t>(at));
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(width));
  put32(b, 22, static_cast<std::uint32_t>(height));
  put16(b, 26, 1);
  put16(b, 28, 8);
  put32(b, 30, rle8 ? 1 : 0);
  put32(b, 46, static_cast<std::uint32_t>(colours));
  for (int k = 0; k < colours; ++k) {
    const auto level = static_cast<std::uint8_t>(colours > 1 ? k * 255 / (colours - 1) : 0);
    std::memset(&b[54 + static_cast<std::size_t>(k) * 4], level, 3);
  }
  return concat({b, pixels});
}

// Rows of an 88 x 52 picture, bottom first as a BMP stores them: the top
// half black (colour 0), the bottom half white (colour 1).
Bytes half_rows(bool top_first) {
  Bytes rows;
  for (int r = 0; r < 52; ++r) {
    const int y = top_first ? r : 51 - r;
    rows.insert(rows.end(), 88, y < 26 ? 0 : 1);
  }
  return rows;
}

// The same as run-length code: one run of 88 a row, then end of row; end of picture.
Bytes half_runs() {
  Bytes code;
  for (int r = 0; r < 52; ++r) {
    const int y = 51 - r;
    code.insert(code.end(), {88, static_cast<std::uint8_t>(y < 26 ? 0 : 1), 0, 0});
  }
  code.insert(code.end(), {0, 1});
  return code;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  png.insert(png.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                         static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const std::uint32_t crc = crc32(&png[start], png.size() - start);
  png.insert(png.end(), {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                         static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
}

// A zlib stream of stored blocks (no compression).
Bytes zlib_stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  const std::uint32_t adler = (b << 16) | a;
  z.insert(z.end(), {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                     static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)});
  return z;
}

// A PNG of 8-bit palette indexes (`raw` rows each with its filter byte 0).
Bytes palette_png(int width, int height, int colours, const Bytes& raw) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  chunk(png, "IHDR", {0, 0, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), 0, 0,
                      static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), 8, 3, 0, 0, 0});
  Bytes palette;
  for (int k = 0; k < colours; ++k) palette.insert(palette.end(), 3, static_cast<std::uint8_t>(k * 255 / std::max(1, colours - 1)));
  chunk(png, "PLTE", palette);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});
  return png;
}

// A 16-bit grey PNG of varied levels, interlaced (Adam7) or not.
Bytes grey16_png(int width, int height, bool interlaced) {
  const auto level = [](int x, int y) { return static_cast<unsigned>((x * 1771 + y * 911) & 0xFFFF); };
  Bytes raw;
  const auto add_row = [&](int y, int x0, int step) {
    raw.push_back(0);
    for (int x = x0; x < width; x += step) raw.insert(raw.end(), {static_cast<std::uint8_t>(level(x, y) >> 8), static_cast<std::uint8_t>(level(x, y))});
  };
  if (interlaced) {
    constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPass) {
      if (p[0] >= width || p[1] >= height) continue;
      for (int y = p[1]; y < height; y += p[3]) add_row(y, p[0], p[2]);
    }
  } else {
    for (int y = 0; y < height; ++y) add_row(y, 0, 1);
  }
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(png, "IHDR", {0, 0, 0, static_cast<std::uint8_t>(width), 0, 0, 0, static_cast<std::uint8_t>(height), 16, 0, 0, 0,
                      static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});
  return png;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 2 x 2 GIF of two colours whose LZW data (code size 2) is cut after
// its first byte, and the whole one.
Bytes gif_2x2(bool cut) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
               ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2};
  // clear (4), then 0 four times (the codes widen to 4 bits before the
  // last), then end (5), low bits first: 04 00 05.
  if (cut) {
    gif.insert(gif.end(), {3, 0x04});  // a sub-block of 3 bytes, one given
    return gif;
  }
  gif.insert(gif.end(), {3, 0x04, 0x00, 0x05, 0, ';'});
  return gif;
}

#ifdef PELNOR_HAVE_LIBJPEG
// A progressive grey JPEG of `scans` scans, made by libjpeg from a script
// of legal scans: DC first, then each AC coefficient alone, first at
// half precision and then refined, as many as asked for.
Bytes progressive_jpeg(int width, int height, int scans) {
  std::vector<jpeg_scan_info> script;
  script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
  for (int k = 1; k <= 63 && static_cast<int>(script.size()) < scans; ++k) script.push_back({1, {0, 0, 0, 0}, k, k, 0, 1});
  for (int k = 1; k <= 63 && static_cast<int>(script.size()) < scans; ++k) script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.scan_info = script.data();
  info.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>((x * 7 + y * 13) & 0xFF);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

TEST(MakeHostilePictures, AJpegOfMoreThan100ScansIsStoppedAtItsLimit) {
  TempDir dir;
  write_file(dir / "ten.jpg", progressive_jpeg(64, 64, 10));
  write_file(dir / "many.jpg", progressive_jpeg(2048, 2048, 127));
  const ProgramRun fine = run_make(dir.path(), {"-o", "FINE", "ten.jpg"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  const auto before = snapshot_tree(dir.path());
  // Stopped at its 101st scan, whatever the scans would cost.
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "many.jpg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: many.jpg: damaged JPEG: more than 100 scans\n")) << run.err;
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}
#endif

struct Refused {
  const char* what;
  const char* file;
  Bytes bytes;
  const char* message;
};

TEST(MakeHostilePictures, EachIsRefusedWithItsReasonAndNothingChanges) {
  Bytes past_palette_rows = half_rows(false);
  past_palette_rows[100] = 5;  // colour 5 of a palette of 2
  Bytes png_rows;
  for (int y = 0; y < 4; ++y) png_rows.insert(png_rows.end(), {0, 0, 1, static_cast<std::uint8_t>(y == 2 ? 9 : 1), 0});
  const Bytes good_jpeg = jpeg_of(grey_picture(16, 16, 90));
  Bytes no_scan;  // the JPEG up to its first scan, then its end
  for (std::size_t i = 0; i + 1 < good_jpeg.size(); ++i) {
    if (good_jpeg[i] == 0xFF && good_jpeg[i + 1] == 0xDA) {
      no_scan.assign(good_jpeg.begin(), good_jpeg.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  no_scan.insert(no_scan.end(), {0xFF, 0xD9});
  Bytes short_bmp = bmp8(88, 52, 2, half_rows(false));
  short_bmp.resize(short_bmp.size() - 88 * 52 + 100);  // 100 of its 4576 pixel bytes
  Bytes huge_bmp = bmp8(1, 1, 2, Bytes(4, 0));
  put32(huge_bmp, 18, 100000);
  put32(huge_bmp, 22, 100000);
  Bytes wide_gif = gif_2x2(false);
  put16(wide_gif, 6, 8192);
  put16(wide_gif, 8, 4096);
  Bytes big_frame = gif_2x2(false);  // a 1 x 1 screen, its frame 65535 x 65535
  put16(big_frame, 6, 1);
  put16(big_frame, 8, 1);
  Bytes wider_frame = big_frame;  // the same screen, its frame the whole 2 x 2
  put16(big_frame, 24, 65535);
  put16(big_frame, 26, 65535);
  const Refused cases[] = {
      {"a GIF frame far larger than its screen", "frame.gif", big_frame, "frame.gif: damaged GIF: "},
#ifdef _WIN32
      // Windows' decoder gives the frame's own size, which may not pass by
      // the size the header was checked for (elsewhere the frame is drawn
      // on its screen, and so cut to it).
      {"a GIF frame larger than its screen", "wider.gif", wider_frame,
       "wider.gif: damaged GIF: its picture is 2 x 2 pixels, larger than the 1 x 1 its header gives\n"},
#endif
      {"a BMP pixel past its palette", "past.bmp", bmp8(88, 52, 2, past_palette_rows),
       "past.bmp: damaged BMP: a pixel of colour 5 in a palette of 2\n"},
      {"a PNG pixel past its palette", "past.png", palette_png(4, 4, 2, png_rows),
       "past.png: damaged PNG: a pixel of colour 9 in a palette of 2\n"},
      {"a JPEG with no scan", "noscan.jpg", no_scan, "noscan.jpg: damaged JPEG: "},
      {"a GIF cut inside its LZW data", "cut.gif", gif_2x2(true), "cut.gif: damaged GIF: "},
      {"a GIF of a huge screen", "wide.gif", wide_gif,
       "wide.gif: is 8192 x 4096 pixels, more than the largest picture read from a file of 36 bytes"},
      {"a BMP of 100 of its pixel bytes", "short.bmp", short_bmp,
       "short.bmp: truncated BMP: its pixels need 4576 bytes, and the file has 100\n"},
      {"a BMP header claiming 100000 x 100000", "huge.bmp", huge_bmp,
       "huge.bmp: is 100000 x 100000 pixels, more than the largest picture read from a file of 66 bytes"},
      {"a PNM of largest value 0", "zero.pgm", text("P5\n2 1\n0\n\x00\x00"),
       "zero.pgm: damaged PNM: its largest value is 0, not 1 to 65535\n"},
      {"a PNM sample above its largest value", "over.pgm", text("P5\n2 1\n7\n\x03\x08"),
       "over.pgm: damaged PNM: a sample of 8, above its largest value 7\n"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    // Windows' decoder (WIC) takes a PNG index past its palette: not refused there.
    if (std::string(c.file) == "past.png") continue;
#endif
    TempDir dir;
    write_file(dir / c.file, c.bytes);
    write_file(dir / "BYSTANDER.DAT", Bytes(572, 0x5A));
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, std::string("pelnor-make: ") + c.message)) << run.err;
    EXPECT_TRUE(contains(run.err, "pelnor-make: nothing written: 1 SOURCE of 1 could not be used")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "the folder changed";
  }
}

#ifdef _WIN32
TEST(MakeHostilePictures, AWebpIsNamedAsNotReadWhereWindowsHasNoWebpDecoder) {
  // A lossless WebP's header (VP8L, 2 x 2): its size read, then no decoder
  // found for it (Wine's WIC has none; Windows has one only with Microsoft's
  // WebP Image Extensions).
  const Bytes webp = {'R', 'I', 'F', 'F', 26, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 13, 0, 0, 0,
                      0x2F, 0x01, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0};
  TempDir dir;
  write_file(dir / "two.webp", webp);
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "two.webp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: two.webp: WebP pictures are not read here: Windows has no WebP decoder "
                                "installed (Microsoft's WebP Image Extensions give it one)\n"))
      << run.err;
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}
#endif

TEST(MakeHostilePictures, TopDownAndRunLengthBmpsAreReadAsThePicturesTheyAre) {
  // The same picture four ways: a PNG, a bottom-up BMP, a top-down BMP
  // (negative height) and a run-length coded one (RLE8), which is no disk image.
  TestPicture half = grey_picture(88, 52, 255);
  std::fill(half.pixels.begin(), half.pixels.begin() + 88 * 26, std::uint8_t{0});
  TempDir dir;
  write_file(dir / "half.png", png_of(half));
  write_file(dir / "up.bmp", bmp8(88, 52, 2, half_rows(false)));
  write_file(dir / "down.bmp", bmp8(88, -52, 2, half_rows(true)));
  write_file(dir / "runs.bmp", bmp8(88, 52, 2, half_runs(), true));
  const ProgramRun run = run_make(dir.path(), {"-o", "ALL", "half.png", "up.bmp", "down.bmp", "runs.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "down.bmp: BMP picture, 88 x 52, taken pixel for pixel, 1 graphic\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "runs.bmp: BMP picture, 88 x 52, taken pixel for pixel, 1 graphic\n")) << run.out;
  const Bytes top = ink_rectangle(0, 0, 88, 26);
  EXPECT_EQ(read_file(dir / "ALL.DAT"), concat({top, top, top, top}));
}

TEST(MakeHostilePictures, APictureIsToldByItsSignatureBeforeAnyDiskImage) {
  // A ProDOS image whose first bytes are made "BM" is a damaged BMP, not the
  // volume its blocks still hold: a picture is told by its own signature first.
  TempDir dir;
  write_file(dir / "ART.DAT", concat({ink_rectangle(0, 0, 10, 10)}));
  ASSERT_EQ(run_program(PELNOR_DISK_EXE, dir.path(), {"-o", "ART.po", "ART"}).status, 0);
  Bytes image = read_file(dir / "ART.po");
  image[0] = 'B', image[1] = 'M';
  write_file(dir / "ART.bmp", image);
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "ART.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: ART.bmp: damaged BMP: its header cannot be read\n")) << run.err;
  EXPECT_FALSE(contains(run.err, "volume")) << run.err;
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}

TEST(MakeHostilePictures, AnInterlacedPngMakesTheGraphicItsPlainFormMakes) {
  // Its seven passes are handed over as they come, each pixel at its place.
  TempDir dir;
  write_file(dir / "plain.png", grey16_png(37, 23, false));
  write_file(dir / "passes.png", grey16_png(37, 23, true));
  ASSERT_EQ(run_make(dir.path(), {"-o", "PLAIN", "plain.png"}).status, 0);
  const ProgramRun run = run_make(dir.path(), {"-o", "PASSES", "passes.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "passes.png: PNG picture, 37 x 23, fit print: 88 x 36 at (0, 8), 1 graphic\n")) << run.out;
  EXPECT_EQ(read_file(dir / "PASSES.DAT"), read_file(dir / "PLAIN.DAT"));
  EXPECT_GT(ink_count(read_file(dir / "PLAIN.DAT")), 0);
}

}  // namespace
}  // namespace pelnor::testing
