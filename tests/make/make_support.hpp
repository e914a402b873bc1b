// Helpers for the pelnor-make tests: the program, pictures made in the
// test as PNG bytes, and graphics drawn by hand.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {

ProgramRun run_make(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The program's run in this process (paths as given, from the test's own
// folder), so that the host layer can be made to fail a rename as no file
// system can be made to on demand (fail_renames_onto).
ProgramRun run_make_here(const std::vector<std::string>& args);

// A picture: `channels` bytes a pixel, rows top first.
struct TestPicture {
  int width = 0;
  int height = 0;
  int channels = 1;
  Bytes pixels;
};
TestPicture grey_picture(int width, int height, std::uint8_t level);
Bytes png_of(const TestPicture& picture);
Bytes jpeg_of(const TestPicture& picture);

// A graphic with ink exactly in the rectangle [x0, x1) x [y0, y1).
Bytes ink_rectangle(int x0, int y0, int x1, int y1);
int ink_count(const Bytes& record);

// Random bits of a graphic, and the same as an 88 x 52 grey picture (ink black).
Bytes random_bits(std::uint32_t seed);
TestPicture picture_of_bits(const Bytes& record);

}  // namespace pelnor::testing
