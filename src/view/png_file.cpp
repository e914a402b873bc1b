#include "view/png_file.hpp"

#include <png.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pelnor::view {

namespace {

// libpng reports errors by longjmp; this function holds no object with a
// destructor, so the jump skips nothing.
bool encode(std::FILE* file, const Picture& picture, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = std::string("cannot create: ") + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0666 & ~current_umask());  // mkstemp makes it private
  std::FILE* file = ::fdopen(fd, "wb");
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
  }
  bool ok = file != nullptr && encode(file, picture, rows.data());
  ok = file != nullptr && std::fflush(file) == 0 && ok;
  if (file != nullptr) {
    ok = std::fclose(file) == 0 && ok;
  } else {
    ::close(fd);
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  error = std::string("cannot write: ") + std::strerror(errno != 0 ? errno : EIO);
  ::unlink(temp.c_str());
  return false;
}

}  // namespace pelnor::view
