// A picture far larger than memory would hold whole is made into a graphic
// with memory bounded by its width: a 30000 x 30000 PNG (900 megapixels,
// a 110 KB file) converted by pelnor-make in under 64 MB, into the same
// graphic a 300 x 300 PNG of the same drawing makes. Its own program, so
// that the peak memory of its children is this one run's.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include "make_support.hpp"

namespace pelnor::testing {
namespace {

void put_chunk(Bytes& png, const char* type, const Bytes& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(n >> shift));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// A one-bit grey PNG of side x side, its left half black, compressed a row
// at a time so that the test never holds the picture either.
Bytes half_black_png(std::uint32_t side) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (int i = 0; i < 2; ++i) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(side >> shift));
  }
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, not interlaced
  put_chunk(png, "IHDR", header);
  Bytes row(1 + (side + 7) / 8, 0xFF);
  row[0] = 0;  // filter: none
  for (std::uint32_t x = 0; x < side / 2; ++x) row[1 + x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  Bytes data;
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint32_t y = 0; y < side; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  put_chunk(png, "IDAT", data);
  put_chunk(png, "IEND", {});
  return png;
}

TEST(MakeMemory, A900MegapixelPngIsConvertedInBoundedMemory) {
  TempDir dir;
  const Bytes huge = half_black_png(30000);
  ASSERT_LT(huge.size(), 200000u);
  write_file(dir / "huge.png", huge);
  write_file(dir / "small.png", half_black_png(300));
  const ProgramRun run = run_make(dir.path(), {"-o", "HUGE", "huge.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("huge.png: PNG picture, 30000 x 30000, fit print: 78 x 52 at (5, 0), 1 graphic\n"),
            std::string::npos)
      << run.out;
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes at the peak";  // whole, the picture alone is 900 MB
  ASSERT_EQ(run_make(dir.path(), {"-o", "SMALL", "small.png"}).status, 0);
  EXPECT_EQ(read_file(dir / "HUGE.DAT"), read_file(dir / "SMALL.DAT"));
}

}  // namespace
}  // namespace pelnor::testing
