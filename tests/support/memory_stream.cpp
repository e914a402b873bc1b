#include "support/memory_stream.hpp"

#include <stdio.h>

namespace pelnor::testing {

namespace {

struct Capture {
  Bytes* sink;
  std::size_t accept;
};

ssize_t capture_write(void* cookie, const char* data, size_t size) {
  auto* capture = static_cast<Capture*>(cookie);
  std::size_t taken = 0;
  while (taken < size && capture->sink->size() < capture->accept) {
    capture->sink->push_back(static_cast<std::uint8_t>(data[taken++]));
  }
  return taken == 0 && size > 0 ? -1 : static_cast<ssize_t>(taken);
}

int capture_close(void* cookie) {
  delete static_cast<Capture*>(cookie);
  return 0;
}

}  // namespace

std::FILE* open_capture_stream(Bytes& sink, std::size_t accept) {
  cookie_io_functions_t functions{};
  functions.write = capture_write;
  functions.close = capture_close;
  std::FILE* stream = ::fopencookie(new Capture{&sink, accept}, "wb", functions);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

}  // namespace pelnor::testing
