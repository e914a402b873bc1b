// Builds the bundled sample library: a dozen 88 x 52 graphics drawn from
// simple geometry (shapes, three letters, a border, patterns) and a name
// file. Run as `make-sample-library examples/SAMPLE` to write
// examples/SAMPLE.DAT and examples/SAMPLE.NAM.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

constexpr int kWidth = 88;
constexpr int kHeight = 52;
// Each pixel is one bit, eleven bytes a row, with the leftmost pixel in the top bit of its byte,
// as draw packs them.
constexpr int kRecordSize = 572;  // 52 rows * 11 bytes
// The centre of the pixel grid, (88 - 1) / 2 and (52 - 1) / 2, so that nx and ny are symmetric:
// nx(0) is about -1.09 and nx(87) about +1.09.
constexpr double kCx = 43.5, kCy = 25.5;

using Record = std::array<std::uint8_t, kRecordSize>;
using Ink = bool (*)(int x, int y);

// The pixels are square on paper but the rows sit closer than the columns
// on screen, so shapes are drawn in a box of 88 x 52 as they are.
double nx(int x) { return (x - kCx) / 40.0; }  // -1..1 across
double ny(int y) { return (y - kCy) / 24.0; }  // -1..1 down

bool circle(int x, int y) {
  const double r = std::hypot(nx(x), ny(y));
  // A ring between radii 0.78 and 1.0 of the ellipse that fills the box.
  return r <= 1.0 && r >= 0.78;
}
bool disc(int x, int y) { return std::hypot(nx(x), ny(y)) <= 1.0; }
bool square(int x, int y) {
  // The larger of the two distances gives square outlines, so the band from 0.72 to 0.92 is a
  // hollow square.
  const double m = std::max(std::abs(nx(x)), std::abs(ny(y)));
  return m <= 0.92 && m >= 0.72;
}
bool triangle(int x, int y) {
  const double v = (ny(y) + 1.0) / 2.0;  // 0 at the top, 1 at the bottom
  // The half-width grows with v, so the apex is at the top. At the middle row, v is about 0.5, so
  // |nx| must be at most 0.475, about 19 pixels each side.
  return v >= 0.04 && v <= 0.96 && std::abs(nx(x)) <= v * 0.95;
}
bool diamond(int x, int y) { return std::abs(nx(x)) + std::abs(ny(y)) <= 1.0; }
bool heart(int x, int y) {
  // The y axis is flipped so the lobes sit at the top of the curve (x²+y²−1)³ − x²y³ ≤ 0. The 1.25
  // scale and 0.25 shift fit it into the box.
  const double px = nx(x) * 1.25, py = -ny(y) * 1.25 + 0.25;
  const double a = px * px + py * py - 1.0;
  return a * a * a - px * px * py * py * py <= 0.0;
}
bool star(int x, int y) {
  // A five-pointed star: the ten corners alternate between two radii.
  const double px = nx(x), py = ny(y);
  bool inside = false;
  // Even-odd crossing test over the edges (j, i); j starts at 9 so the last corner joins the
  // first.
  for (int i = 0, j = 9; i < 10; j = i++) {
    const double ri = i % 2 == 0 ? 1.0 : 0.42, rj = j % 2 == 0 ? 1.0 : 0.42;
    // The angles start at -pi/2, which is the top of the screen because y grows downward, and step
    // by 36 degrees.
    const double ai = -std::numbers::pi / 2 + i * std::numbers::pi / 5, aj = -std::numbers::pi / 2 + j * std::numbers::pi / 5;
    const double xi = ri * std::cos(ai), yi = ri * std::sin(ai);
    const double xj = rj * std::cos(aj), yj = rj * std::sin(aj);
    // The first condition makes yi and yj differ, so the division never divides by zero.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}
bool plus(int x, int y) { return std::abs(nx(x)) <= 0.22 || std::abs(ny(y)) <= 0.22; }
bool border(int x, int y) {
  // A frame four columns and three rows thick, with a one-pixel rectangle inside it at columns 7
  // and 80, rows 6 to 45.
  const bool outer = x < 4 || x >= kWidth - 4 || y < 3 || y >= kHeight - 3;
  const bool inner = (x == 7 || x == kWidth - 8) && y >= 6 && y < kHeight - 6;
  const bool inner_h = (y == 6 || y == kHeight - 7) && x >= 7 && x < kWidth - 7;
  return outer || inner || inner_h;
}
// Cells of 8 x 8 pixels; the top-left cell is inked.
bool checkers(int x, int y) { return ((x / 8) + (y / 8)) % 2 == 0; }
bool smiley(int x, int y) {
  const double px = nx(x), py = ny(y), r = std::hypot(px, py);
  const bool face = r <= 1.0 && r >= 0.85;
  const bool eyes = std::hypot(px - 0.35, py + 0.3) <= 0.13 || std::hypot(px + 0.35, py + 0.3) <= 0.13;
  const double mouth = std::hypot(px, py + 0.05);
  // Only the part of the ring below py 0.2 is kept, which makes the curve of the mouth.
  const bool smile = mouth <= 0.62 && mouth >= 0.5 && py > 0.2;
  return face || eyes || smile;
}

// Letters from a 5 x 7 font, each cell 12 x 7 pixels, centred.
bool glyph(const char* rows[7], int x, int y) {
  const int gx = (x - 14) / 12, gy = (y - 1) / 7;
  // The x < 14 test is needed because integer division truncates toward zero: x = 5 would
  // otherwise give gx = 0. Rows 50 and 51 stay blank.
  if (x < 14 || y < 1 || gx >= 5 || gy >= 7) return false;
  return rows[gy][gx] == '#';
}
const char* kA[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
const char* kB[7] = {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."};
const char* kC[7] = {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."};
bool letter_a(int x, int y) { return glyph(kA, x, y); }
bool letter_b(int x, int y) { return glyph(kB, x, y); }
bool letter_c(int x, int y) { return glyph(kC, x, y); }

struct Graphic {
  const char* name;  // up to 15 characters
  Ink ink;
};

// The order here is the record order in both files.
constexpr Graphic kGraphics[] = {
    {"Circle", circle},   {"Disc", disc},         {"Square", square},     {"Triangle", triangle},
    {"Diamond", diamond}, {"Heart", heart},       {"Star", star},         {"Plus sign", plus},
    {"Letter A", letter_a}, {"Letter B", letter_b}, {"Letter C", letter_c}, {"Border", border},
    {"Checkers", checkers}, {"Smiley face", smiley},
};

Record draw(Ink ink) {
  Record record{};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // For example, x = 13, y = 2 sets mask 0x80 >> 5 = 0x04 in byte 2 * 11 + 1 = 23.
      if (ink(x, y)) record[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return record;
}

bool write_all(std::FILE* file, const std::uint8_t* data, std::size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : "SAMPLE";
  std::FILE* data = std::fopen((base + ".DAT").c_str(), "wb");
  std::FILE* names = std::fopen((base + ".NAM").c_str(), "wb");
  if (data == nullptr || names == nullptr) {
    std::fprintf(stderr, "cannot create %s.DAT and %s.NAM\n", base.c_str(), base.c_str());
    return 1;
  }
  bool ok = true;
  for (const Graphic& graphic : kGraphics) {
    const Record record = draw(graphic.ink);
    std::array<std::uint8_t, 16> name{};
    // The name is zero-filled and at most 15 characters are copied, so each 16-byte entry ends in
    // at least one zero byte.
    for (std::size_t i = 0; graphic.name[i] != '\0' && i < 15; ++i) name[i] = static_cast<std::uint8_t>(graphic.name[i]);
    // Short-circuiting stops all writes after the first failure.
    ok = ok && write_all(data, record.data(), record.size()) && write_all(names, name.data(), name.size());
  }
  // fclose runs before ok is tested, so both files are closed even after a failed write.
  ok = (std::fclose(data) == 0) && ok;
  ok = (std::fclose(names) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "cannot write the sample library\n");
    return 1;
  }
  std::printf("wrote %zu graphics to %s.DAT and %s.NAM\n", std::size(kGraphics), base.c_str(), base.c_str());
  return 0;
}
