// SVG drawings given to pelnor-make: told by their content, fitted by their
// own size, rendered at the graphic's size so that a hairline stays a line,
// and, being untrusted, kept from reading anything beside them and from
// working without end. The drawings are written here, as text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "make_support.hpp"

namespace pelnor::testing {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

#ifndef _WIN32
bool ink_at(const Bytes& record, int x, int y) {
  return (record[static_cast<std::size_t>(y * 11 + x / 8)] & (0x80 >> (x % 8))) != 0;
}

// How many 8-connected groups of ink pixels the graphic has.
int ink_groups(const Bytes& record) {
  std::vector<bool> seen(88 * 52);
  int groups = 0;
  for (int start = 0; start < 88 * 52; ++start) {
    if (seen[static_cast<std::size_t>(start)] || !ink_at(record, start % 88, start / 88)) continue;
    ++groups;
    std::vector<int> stack{start};
    seen[static_cast<std::size_t>(start)] = true;
    while (!stack.empty()) {
      const int here = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = here % 88 + dx, y = here / 88 + dy;
          if (x < 0 || x >= 88 || y < 0 || y >= 52 || seen[static_cast<std::size_t>(y * 88 + x)] || !ink_at(record, x, y)) {
            continue;
          }
          seen[static_cast<std::size_t>(y * 88 + x)] = true;
          stack.push_back(y * 88 + x);
        }
      }
    }
  }
  return groups;
}

int differing_pixels(const Bytes& a, const Bytes& b) {
  int count = 0;
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) count += ink_at(a, x, y) != ink_at(b, x, y) ? 1 : 0;
  }
  return count;
}
#endif

std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes + ">" +
         body + "</svg>\n";
}

// A circle of radius 280 in a 600 x 600 drawing, drawn one pixel wide: a
// tenth of a graphic pixel once fitted, which a picture shrunk by its
// means would leave as a faint grey.
const std::string kHairlineCircle = svg("width=\"600\" height=\"600\"",
                                        "<circle cx=\"300\" cy=\"300\" r=\"280\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>");

#ifdef _WIN32
// Windows' own decoders (WIC) have no SVG renderer: a drawing is told as
// one, and refused as a kind this build does not read.
TEST(MakeSvg, ThisBuildNamesDrawingsAsNotRead) {
  TempDir dir;
  write_file(dir / "ring.svg", text(kHairlineCircle));
  write_file(dir / "BYSTANDER.DAT", Bytes(572, 0x5A));
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "ring.svg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: ring.svg: SVG drawings are not read by this build (it has no SVG renderer)\n"))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}
#else
TEST(MakeSvg, AHairlineCircleStaysOneConnectedLineInEveryDither) {
  TempDir dir;
  write_file(dir / "ring.svg", text(kHairlineCircle));
  for (const char* dither : {"auto", "pattern", "floyd", "atkinson", "none"}) {
    SCOPED_TRACE(dither);
    const ProgramRun run = run_make(dir.path(), {"-o", std::string("RING_") + dither, "--dither", dither, "ring.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "ring.svg: SVG picture, 600 x 600, fit print: 78 x 52 at (5, 0), 1 graphic\n")) << run.out;
    const Bytes graphic = read_file(dir / (std::string("RING_") + dither + ".DAT"));
    EXPECT_EQ(ink_groups(graphic), 1);
    // All the way round (the ellipse's length is some 200 pixels) and
    // nothing inside it.
    EXPECT_GE(ink_count(graphic), 180);
    for (int y = 10; y < 42; ++y) {
      for (int x = 25; x < 63; ++x) EXPECT_FALSE(ink_at(graphic, x, y)) << x << ", " << y;
    }
    // Every row of the box crosses the line on both sides.
    for (int y = 1; y < 51; ++y) {
      bool left = false, right = false;
      for (int x = 0; x < 44; ++x) left = left || ink_at(graphic, x, y);
      for (int x = 44; x < 88; ++x) right = right || ink_at(graphic, x, y);
      EXPECT_TRUE(left && right) << "row " << y;
    }
  }
}

TEST(MakeSvg, ADrawingOfTheGraphicsSizeIsTakenPixelForPixel) {
  TempDir dir;
  write_file(dir / "box.svg",
             text(svg("width=\"88\" height=\"52\"", "<rect x=\"10\" y=\"5\" width=\"30\" height=\"20\" fill=\"#000\"/>")));
  const ProgramRun run = run_make(dir.path(), {"-o", "BOX", "box.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "box.svg: SVG picture, 88 x 52, taken pixel for pixel, 1 graphic\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BOX.DAT"), ink_rectangle(10, 5, 40, 25));
}

// The same filled shapes as a drawing and as a PNG of the drawing's size
// (pixels whose centre is inside a shape black): the graphics differ only
// along the shapes' edges, where the renderer's antialiasing and the
// PNG's hard edge fall differently, at most 1% of the graphic's pixels.
TEST(MakeSvg, FilledShapesMakeTheGraphicTheirPngMakesWithinOnePercent) {
  constexpr int kWidth = 240, kHeight = 160;
  const std::string drawing = svg("width=\"240\" height=\"160\"",
                                  "<rect x=\"20\" y=\"20\" width=\"80\" height=\"120\" fill=\"black\"/>"
                                  "<circle cx=\"170\" cy=\"60\" r=\"40\" fill=\"black\"/>"
                                  "<polygon points=\"120,150 220,150 170,110\" fill=\"#404040\"/>");
  TestPicture picture = grey_picture(kWidth, kHeight, 255);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      std::uint8_t level = 255;
      if (cx >= 20 && cx < 100 && cy >= 20 && cy < 140) level = 0;
      if (std::hypot(cx - 170, cy - 60) < 40) level = 0;
      if (cy >= 110 && cy < 150 && std::abs(cx - 170) < (cy - 110) * 50.0 / 40.0) level = 0x40;
      picture.pixels[static_cast<std::size_t>(y * kWidth + x)] = level;
    }
  }
  TempDir dir;
  write_file(dir / "shapes.svg", text(drawing));
  write_file(dir / "shapes.png", png_of(picture));
  for (const char* dither : {"auto", "none", "floyd"}) {
    SCOPED_TRACE(dither);
    const ProgramRun run = run_make(dir.path(), {"-o", "BOTH", "--overwrite", "--dither", dither, "shapes.svg", "shapes.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "shapes.svg: SVG picture, 240 x 160, fit print: 88 x 39 at (0, 6), 1 graphic\n")) << run.out;
    const Bytes both = read_file(dir / "BOTH.DAT");
    ASSERT_EQ(both.size(), 2u * 572);
    const Bytes from_svg(both.begin(), both.begin() + 572), from_png(both.begin() + 572, both.end());
    EXPECT_GT(ink_count(from_svg), 1000);
    EXPECT_LE(differing_pixels(from_svg, from_png), 88 * 52 / 100);  // 11, 18 and 21 measured
  }
}

struct Sized {
  const char* what;
  std::string drawing;
  const char* found;
};

TEST(MakeSvg, ADrawingIsFittedByItsOwnSize) {
  const std::string square = "<rect width=\"100%\" height=\"100%\"/>";
  const Sized cases[] = {
      {"width and height in pixels", svg("width=\"176\" height=\"52\"", square), "176 x 52, fit print: 88 x 17 at (0, 17)"},
      {"width and height in millimetres", svg("width=\"50.8mm\" height=\"25.4mm\"", square), "192 x 96, fit print: 88 x 29 at (0, 11)"},
      {"a viewBox alone", svg("viewBox=\"0 0 30 90\"", square), "30 x 90, fit print: 26 x 52 at (31, 0)"},
      {"neither: the size a browser gives it", svg("", square), "300 x 150, fit print: 88 x 29 at (0, 11)"},
  };
  for (const Sized& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "d.svg", text(c.drawing));
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "d.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, std::string("d.svg: SVG picture, ") + c.found + ", 1 graphic\n")) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(MakeSvg, ADrawingIsToldByItsContentWhateverItsName) {
  const std::string body = svg("width=\"88\" height=\"52\"", "<rect width=\"44\" height=\"52\"/>");
  const std::string openings[] = {
      body,
      "\xEF\xBB\xBF" + body,
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n" + body,
      "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" + body,
      "<!DOCTYPE svg [\n  <!ENTITY ink \"black\">\n]>\n" + body,
  };
  for (const std::string& opening : openings) {
    SCOPED_TRACE(opening.substr(0, 40));
    TempDir dir;
    write_file(dir / "drawing.txt", text(opening));
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "drawing.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "drawing.txt: SVG picture, 88 x 52, taken pixel for pixel, 1 graphic\n")) << run.out;
    EXPECT_EQ(read_file(dir / "OUT.DAT"), ink_rectangle(0, 0, 44, 52));
  }
  // Markup that is no drawing is no picture, whatever its name says.
  TempDir dir;
  write_file(dir / "page.svg", text("<html><svg width=\"8\" height=\"8\"></svg></html>"));
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "page.svg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: page.svg: of an unknown kind")) << run.err;
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}

TEST(MakeSvg, AFolderSourceTakesItsDrawingsWithItsPictures) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ART");
  write_file(dir / "ART" / "left.svg", text(svg("width=\"88\" height=\"52\"", "<rect width=\"44\" height=\"52\"/>")));
  TestPicture right = grey_picture(88, 52, 255);
  for (int y = 0; y < 52; ++y) {
    for (int x = 44; x < 88; ++x) right.pixels[static_cast<std::size_t>(y * 88 + x)] = 0;
  }
  write_file(dir / "ART" / "right.png", png_of(right));
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "ART"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "OUT.DAT"), concat({ink_rectangle(0, 0, 44, 52), ink_rectangle(44, 0, 88, 52)}));
}

#endif

TEST(MakeSvg, PelnorDiskNamesADrawingGivenInPlaceOfAnImage) {
  TempDir dir;
  write_file(dir / "drawing.svg", text(kHairlineCircle));
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_program(PELNOR_DISK_EXE, dir.path(), {"--list", "drawing.svg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "pelnor-disk: drawing.svg: an SVG picture, not a disk image (pelnor-make -o LIB drawing.svg makes a library of it)\n");
  EXPECT_TRUE(snapshot_tree(dir.path()) == before);
}

#ifndef _WIN32
// Untrusted drawings.

TEST(MakeHostileSvg, NothingBesideTheDrawingIsReadAndTheDrawingStillComesOut) {
  // A black picture and a black drawing beside it, referred to by name, by
  // a file: URL and by a <use> of another file: none is loaded, and the
  // graphic is the drawing's own rectangle alone.
  TempDir dir;
  write_file(dir / "black.png", png_of(grey_picture(88, 52, 0)));
  write_file(dir / "black.svg", text(svg("width=\"88\" height=\"52\"", "<rect id=\"all\" width=\"88\" height=\"52\"/>")));
  const std::string beside = (dir / "black.png").string();
  write_file(dir / "refers.svg",
             text(svg("width=\"88\" height=\"52\"",
                      "<rect x=\"10\" y=\"5\" width=\"30\" height=\"20\"/>"
                      "<image href=\"black.png\" width=\"88\" height=\"52\"/>"
                      "<image xlink:href=\"file://" + beside + "\" width=\"88\" height=\"52\"/>"
                      "<use href=\"black.svg#all\"/>")));
  const auto before = snapshot_tree(dir.path());
  const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "refers.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // nothing of the renderer's own on standard error
  EXPECT_EQ(read_file(dir / "OUT.DAT"), ink_rectangle(10, 5, 40, 25));
  auto after = snapshot_tree(dir.path());
  after.erase("OUT.DAT");
  after.erase("OUT.NAM");
  EXPECT_TRUE(after == before);
}

struct RefusedSvg {
  const char* what;
  std::string drawing;
  const char* message;
};

// A <use> of a group of ten <use> of a group of ten ... forty deep: 10^40
// paths, stopped by the renderer's limit on referenced elements.
std::string use_bomb() {
  std::string defs = "<defs><path id=\"a0\" d=\"M0 0h1v1z\"/>";
  for (int i = 1; i < 40; ++i) {
    defs += "<g id=\"a" + std::to_string(i) + "\">";
    for (int k = 0; k < 10; ++k) defs += "<use xlink:href=\"#a" + std::to_string(i - 1) + "\"/>";
    defs += "</g>";
  }
  return svg("width=\"100\" height=\"100\"", defs + "</defs><use xlink:href=\"#a39\"/>");
}

// Entities of ten entities of ten ... : a billion laughs, stopped by the
// XML parser.
std::string laughs() {
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a0 \"lol\">\n";
  for (int i = 1; i < 12; ++i) {
    doc += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doc += "&a" + std::to_string(i - 1) + ";";
    doc += "\">\n";
  }
  return doc + "]>\n" + svg("width=\"10\" height=\"10\"", "<text>&a11;</text>");
}

// Ten thousand <use> of a blurred, dilated square in a kilobyte: well
// within librsvg's count of references, hours of its time.
std::string costly_bomb() {
  std::string defs = "<defs><filter id=\"f\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\"><feGaussianBlur stdDeviation=\"30\"/>"
                     "<feMorphology radius=\"20\"/></filter><g id=\"l0\"><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/></g>";
  for (int level = 1; level <= 4; ++level) {
    defs += "<g id=\"l" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k) defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    defs += "</g>";
  }
  return svg("width=\"100\" height=\"100\"", defs + "</defs><use href=\"#l4\"/>");
}

TEST(MakeHostileSvg, EachIsRefusedWithItsReasonQuicklyAndNothingChanges) {
  const RefusedSvg cases[] = {
      {"a drawing cut short", svg("width=\"10\" height=\"10\"", "<rect width=\"5\"").substr(0, 90),
       "cut.svg: damaged SVG: it cannot be read: XML parse error: "},
      {"a bomb of nested <use>", use_bomb(), "cut.svg: damaged SVG: it cannot be drawn: exceeded more than 500000 referenced elements\n"},
      {"a billion laughs", laughs(), "cut.svg: damaged SVG: it cannot be read: XML parse error: "},
      {"costly effects used ten thousand times", costly_bomb(),
       "cut.svg: damaged SVG: drawing it takes more than 20 seconds (effects repeated many times over?)\n"},
      {"nothing but a picture beside it", svg("width=\"88\" height=\"52\"", "<image href=\"BYSTANDER.DAT\" width=\"88\" height=\"52\"/>"),
       "cut.svg: nothing of this SVG drawing is drawn: it shows BYSTANDER.DAT, outside the file, which is not read "
       "(only what the file holds is drawn)\n"},
  };
  for (const RefusedSvg& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "cut.svg", text(c.drawing));
    write_file(dir / "BYSTANDER.DAT", Bytes(572, 0x5A));
    const auto before = snapshot_tree(dir.path());
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = run_make(dir.path(), {"-o", "OUT", "cut.svg"});
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, std::string("pelnor-make: ") + c.message)) << run.err;
    EXPECT_TRUE(contains(run.err, "pelnor-make: nothing written: 1 SOURCE of 1 could not be used")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_LT(seconds, 60.0);  // some 5 s for the bomb on a plain build, 20 for the costly one
    EXPECT_TRUE(snapshot_tree(dir.path()) == before) << "the folder changed";
  }
}

#endif

}  // namespace
}  // namespace pelnor::testing
