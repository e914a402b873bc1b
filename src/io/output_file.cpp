#include "io/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pelnor {

int create_output_file(OutputDirectory dir, const char* name) {
  int fd;
  do {
    fd = ::openat(dir.fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

Fault finish_output_file(OutputDirectory dir, const char* name, int fd, bool written) {
  // A failed close leaves the descriptor closed on Linux: never retry it.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return Fault::none;
  ::unlinkat(dir.fd, name, 0);
  return Fault::cannot_write;
}

Fault write_output_file(OutputDirectory dir, const char* name, const std::uint8_t* data,
                        std::size_t size) {
  const int fd = create_output_file(dir, name);
  if (fd < 0) return Fault::cannot_create;
  return finish_output_file(dir, name, fd, write_all(fd, data, size));
}

std::FILE* create_output_stream(OutputDirectory dir, const char* name) {
  const int fd = create_output_file(dir, name);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    ::close(fd);
    ::unlinkat(dir.fd, name, 0);
  }
  return stream;
}

Fault finish_output_stream(OutputDirectory dir, const char* name, std::FILE* stream,
                           bool written) {
  // A full disk often shows only when the buffer goes out: at the flush.
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  if (written && flushed && closed) return Fault::none;
  ::unlinkat(dir.fd, name, 0);
  return Fault::cannot_write;
}

}  // namespace pelnor
