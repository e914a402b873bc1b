#include "io/shown_text.hpp"

namespace pelnor {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <typename Put>
void escape_into(std::string_view text, Put put) {
  std::size_t run = 0;  // printable bytes not yet put, ending at i
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (is_shown_as_is(byte)) {
      ++run;
      continue;
    }
    if (run > 0) put(text.substr(i - run, run));
    run = 0;
    const char escape[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    put(std::string_view(escape, 4));
  }
  if (run > 0) put(text.substr(text.size() - run));
}

}  // namespace

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escape_into(text, [&out](std::string_view piece) { out += piece; });
  return out;
}

bool write_shown(std::FILE* stream, std::string_view text) {
  bool ok = true;
  escape_into(text, [&](std::string_view piece) {
    ok = ok && std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size();
  });
  return ok;
}

}  // namespace pelnor
