#include "archive/inflate.hpp"

#include <algorithm>
#include <limits>

#ifndef PELNOR_NO_ZLIB
#include <zlib.h>
#endif

namespace pelnor::archive {

#ifndef PELNOR_NO_ZLIB
namespace {

// Output grows by doubling from here, never beyond limit + 1 bytes (the one
// byte more tells a stream that goes on past the limit).
constexpr std::size_t kFirstRoom = std::size_t{64} << 10;

class Stream {
 public:
  Stream() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~Stream() {
    if (ok_) inflateEnd(&z_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

Inflated inflate_raw(std::span<const std::uint8_t> input, std::uint64_t limit) {
  Inflated out;
  Stream stream;
  if (!stream.ok() || input.size() > std::numeric_limits<uInt>::max()) {
    out.end = InflateEnd::corrupt;
    return out;
  }
  z_stream& z = stream.z();
  z.next_in = const_cast<Bytef*>(input.data());  // zlib's interface is not const; it only reads
  z.avail_in = static_cast<uInt>(input.size());
  const std::uint64_t most = std::min<std::uint64_t>(limit + 1, std::numeric_limits<uInt>::max());
  std::size_t filled = 0;
  for (;;) {
    if (filled == out.bytes.size()) {
      if (out.bytes.size() >= most) {
        out.end = InflateEnd::too_long;
        break;
      }
      out.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(kFirstRoom, out.bytes.size() * 2), most)));
    }
    z.next_out = out.bytes.data() + filled;
    z.avail_out = static_cast<uInt>(out.bytes.size() - filled);
    const int status = inflate(&z, Z_NO_FLUSH);
    filled = out.bytes.size() - z.avail_out;
    if (status == Z_STREAM_END) {
      out.end = filled > limit ? InflateEnd::too_long : InflateEnd::done;
      break;
    }
    if (status == Z_BUF_ERROR && z.avail_in == 0) {
      out.end = InflateEnd::cut_short;
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      out.end = InflateEnd::corrupt;
      break;
    }
    if (filled > limit) {
      out.end = InflateEnd::too_long;
      break;
    }
  }
  out.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(filled, limit)));
  out.consumed = input.size() - z.avail_in;
  return out;
}
#else
// Debian's Emscripten keeps its ports cache frozen and ships no zlib port,
// so the web module is built without one: stored entries still read, and a
// deflated one is named for what it is.
Inflated inflate_raw(std::span<const std::uint8_t>, std::uint64_t) {
  Inflated out;
  out.end = InflateEnd::no_zlib;
  return out;
}
#endif

std::string hex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

std::string inflate_end_text(InflateEnd end) {
  switch (end) {
    case InflateEnd::done: return "inflated";
    case InflateEnd::cut_short: return "its deflate data is cut short";
    case InflateEnd::corrupt: return "its deflate data is corrupt";
    case InflateEnd::too_long: return "it inflates past its limit";
    case InflateEnd::no_zlib: return "it is deflated, which this build does not inflate (pelnor-disk and pelnor-make do)";
  }
  return "";
}

}  // namespace pelnor::archive
