/*
 * Test helpers that run the make program, either as a separate executable or inside this process,
 * and build test inputs. In-process runs send output and error to temporary files, then read them
 * back into a ProgramRun. Pictures are tightly packed byte arrays, and stb encodes them to PNG or
 * JPEG by appending to a Bytes buffer. Graphic records are bit-packed, with 11 bytes a row and the
 * most significant bit leftmost.
 */
#include "make_support.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <bit>
#include <cstdio>
#include <utility>

#include "make/make_run.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {

namespace {

// stb's write callback: the context is the Bytes buffer given to the encoder, and each chunk is
// appended to it in order.
void append(void* context, void* data, int size) {
  auto& bytes = *static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

void set_ink(Bytes& record, int x, int y) {
  // Row y starts at byte y * 11 and the bit counts from the high end; for example x = 10, y = 2
  // sets 0x20 in byte 24.
  record[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace

ProgramRun run_make(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_MAKE_EXE, dir, args);
}

ProgramRun run_make_here(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"pelnor-make"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ProgramRun run;
  run.status = make::run_make(static_cast<int>(argv.size()), argv.data(), out, err);
  for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    // The files were left positioned at their end after writing, so rewind before reading the text
    // back.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) *text += static_cast<char>(c);
    std::fclose(file);
  }
  return run;
}

TestPicture grey_picture(int width, int height, std::uint8_t level) {
  return {width, height, 1, Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level)};
}

Bytes png_of(const TestPicture& picture) {
  Bytes bytes;
  stbi_write_png_to_func(append, &bytes, picture.width, picture.height, picture.channels, picture.pixels.data(),
                         picture.width * picture.channels);
  return bytes;
}

Bytes jpeg_of(const TestPicture& picture) {
  Bytes bytes;
  stbi_write_jpg_to_func(append, &bytes, picture.width, picture.height, picture.channels, picture.pixels.data(), 90);
  return bytes;
}

Bytes ink_rectangle(int x0, int y0, int x1, int y1) {
  Bytes record(kRecord, 0);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) set_ink(record, x, y);
  }
  return record;
}

int ink_count(const Bytes& record) {
  int count = 0;
  for (const std::uint8_t byte : record) count += std::popcount(byte);
  return count;
}

Bytes random_bits(std::uint32_t seed) { return random_record(seed); }

TestPicture picture_of_bits(const Bytes& record) {
  // Starts all white (255), and each inked bit becomes a black pixel (0).
  TestPicture picture = grey_picture(88, 52, 255);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      if (ink_at(record, x, y)) picture.pixels[static_cast<std::size_t>(y * 88 + x)] = 0;
    }
  }
  return picture;
}

}  // namespace pelnor::testing
