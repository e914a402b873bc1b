// The converter's inner steps, each timed per graphic over a mix of ink
// (blank, dense, random, stripes).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "library/records.hpp"
#include "picture/picture_bitmap.hpp"
#include "picture/picture_name.hpp"
#include "picture/run_code.hpp"
#include "sheet/screen_image.hpp"

namespace {

std::vector<pelnor::GraphicRecord> graphics() {
  std::mt19937 rng(7);
  std::vector<pelnor::GraphicRecord> all(5);
  all[0].fill(0x00);
  all[1].fill(0xFF);
  for (auto& b : all[2]) b = static_cast<std::uint8_t>(rng());
  for (std::size_t i = 0; i < pelnor::kGraphicRecordSize; ++i) {
    all[3][i] = (i / pelnor::kGraphicRowBytes) % 4 < 2 ? 0xFF : 0x00;
  }
  all[4].fill(0xCC);
  return all;
}

void place_graphic(benchmark::State& state) {
  const auto all = graphics();
  pelnor::ScreenImage screen{};
  pelnor::clear_screen(screen);
  int n = 0;
  for (auto _ : state) {
    pelnor::place_graphic(screen, all[static_cast<std::size_t>(n % 5)], 1 + n % 8);  // slot 0 also clears
    benchmark::DoNotOptimize(screen.data());
    ++n;
  }
}
BENCHMARK(place_graphic);

void build_picture_bitmap(benchmark::State& state) {
  const auto all = graphics();
  pelnor::PictureBitmap bitmap{};
  int n = 0;
  for (auto _ : state) {
    pelnor::build_picture_bitmap(bitmap, all[static_cast<std::size_t>(n++ % 5)]);
    benchmark::DoNotOptimize(bitmap.data());
  }
}
BENCHMARK(build_picture_bitmap);

void encode_runs(benchmark::State& state) {
  const auto all = graphics();
  std::vector<pelnor::PictureBitmap> bitmaps(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) pelnor::build_picture_bitmap(bitmaps[i], all[i]);
  std::array<std::uint8_t, 2 * pelnor::kBitmapPixelBytes> code{};
  int n = 0;
  for (auto _ : state) {
    const auto& bitmap = bitmaps[static_cast<std::size_t>(n++ % 5)];
    pelnor::CodeSink sink{code.data(), code.size()};
    benchmark::DoNotOptimize(pelnor::encode_runs(bitmap.data() + pelnor::kBitmapHeaderSize,
                                                 pelnor::kBitmapPixelBytes, sink));
    benchmark::DoNotOptimize(code.data());
  }
}
BENCHMARK(encode_runs);

void make_picture_name(benchmark::State& state) {
  const char* names[] = {"PIC A1          ", "Happy Birthday  ", "cat & dog", "2nd_place\0\0\0\0\0\0"};
  int n = 0;
  pelnor::NameBuffer buffer{};
  for (auto _ : state) {
    const char* name = names[n++ % 4];
    for (std::size_t i = 0; i < 16; ++i) buffer[i] = static_cast<std::uint8_t>(name[i]);
    buffer[15] = 0;
    pelnor::make_picture_name(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(make_picture_name);

}  // namespace

BENCHMARK_MAIN();
