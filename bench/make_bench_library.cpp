// make-bench-library COUNT BASE: writes BASE.DAT with COUNT graphics of
// varied ink (blank, dense, random, horizontal and vertical stripes, in
// turn) and BASE.NAM naming every one of them (G0001, G0002, ...).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "library/records.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-bench-library COUNT BASE\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const std::string base = argv[2];
  std::FILE* data = std::fopen((base + ".DAT").c_str(), "wb");
  std::FILE* names = std::fopen((base + ".NAM").c_str(), "wb");
  if (data == nullptr || names == nullptr || count < 0) {
    std::fprintf(stderr, "make-bench-library: cannot write %s\n", base.c_str());
    return 1;
  }
  std::mt19937 rng(1987);
  bool ok = true;
  for (long n = 0; n < count; ++n) {
    pelnor::GraphicRecord record{};
    for (std::size_t i = 0; i < record.size(); ++i) {
      const std::size_t row = i / pelnor::kGraphicRowBytes;
      switch (n % 5) {
        case 0: record[i] = 0x00; break;                          // blank
        case 1: record[i] = 0xFF; break;                          // dense
        case 2: record[i] = static_cast<std::uint8_t>(rng()); break;  // random
        case 3: record[i] = row % 4 < 2 ? 0xFF : 0x00; break;     // horizontal stripes
        default: record[i] = 0xCC; break;                         // vertical stripes
      }
    }
    std::array<char, 16> name{};  // "G0001" and NULs
    const std::string number = std::to_string(n + 1);
    std::string text(1, 'G');
    text.append(number.size() < 4 ? 4 - number.size() : 0, '0').append(number);
    std::copy_n(text.begin(), std::min(text.size(), std::size_t{15}), name.begin());
    ok = ok && std::fwrite(record.data(), 1, record.size(), data) == record.size() &&
         std::fwrite(name.data(), 1, name.size(), names) == name.size();
  }
  ok = std::fclose(data) == 0 && ok;
  ok = std::fclose(names) == 0 && ok;
  return ok ? 0 : 1;
}
