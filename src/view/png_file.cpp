#include "view/png_file.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelnor::view {

namespace {

namespace fs = std::filesystem;

// Where the encoder's bytes go: the open temporary file. The encoder hands
// over the whole PNG in one call, but any number of calls is handled.
struct Sink {
  std::FILE* file = nullptr;
  bool ok = true;
};

void put_bytes(void* context, void* data, int size) {
  Sink& sink = *static_cast<Sink*>(context);
  const auto count = static_cast<std::size_t>(size);
  sink.ok = sink.ok && std::fwrite(data, 1, count, sink.file) == count;
}

// A name beside `path` that nothing has yet: "PICTURE.png.tmp3f9a0c". Other
// pelnor-view runs may be writing beside the same file, so the suffix mixes
// the clock into a count.
std::string unused_temporary_name(const std::string& path) {
  static unsigned long count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto tick = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%06lx", (tick ^ (++count * 0x9E3779B9UL)) & 0xFFFFFFUL);
    std::string candidate = path + suffix;
    std::error_code ignored;
    if (!fs::exists(fs::path(candidate), ignored)) return candidate;
  }
  return path + ".tmp";
}

std::string reason(int code) { return std::strerror(code != 0 ? code : EIO); }

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
  if (!png_can_hold(static_cast<std::uint64_t>(picture.width), static_cast<std::uint64_t>(picture.height))) {
    error = "too large for a PNG";
    return false;
  }
  const std::string temp = unused_temporary_name(path);
  errno = 0;
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create: " + reason(errno);
    return false;
  }
  Sink sink{file};
  errno = 0;
  const bool encoded = stbi_write_png_to_func(put_bytes, &sink, picture.width, picture.height, 1,
                                              picture.pixels.data(), picture.width) != 0;
  bool ok = encoded && sink.ok && std::fflush(file) == 0;
  const int write_errno = errno;
  ok = std::fclose(file) == 0 && ok;
  std::error_code failure;
  if (ok) {
    fs::rename(fs::path(temp), fs::path(path), failure);
    if (!failure) return true;
  }
  error = "cannot write: " + (failure ? failure.message() : reason(write_errno != 0 ? write_errno : errno));
  std::error_code ignored;
  fs::remove(fs::path(temp), ignored);
  return false;
}

}  // namespace pelnor::view
