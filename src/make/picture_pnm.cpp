// Binary PNM (P5 grey, P6 RGB), read here: a text header and plain samples,
// one byte each, or two (high byte first) when the largest value is above
// 255. Every sample is scaled from 0..largest to 0..255, rounded.
#include <cctype>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

// Width, height and largest value, each after blanks and # comments, then
// one blank and the pixels.
struct PnmHeader {
  // Set only when all three numbers and the one blank after them were found; decode_pnm and
  // pnm_header both treat it as false for zero width or height.
  bool read = false;
  // Set when a number reaches its tenth digit, so that decode_pnm can name that case apart from a
  // header that is merely unreadable.
  bool number_too_long = false;
  std::uint64_t fields[3] = {0, 0, 0};
  std::size_t pixels_at = 0;
};
// At nine digits each field stays below 10^9, so width times height times 3 channels times 2 bytes
// stays below about 6 × 10^18 and fits in 64 bits.
constexpr std::size_t kLongestNumber = 9;  // 999999999

PnmHeader read_header(const std::uint8_t* data, std::size_t size) {
  PnmHeader header;
  if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return header;
  std::size_t at = 2;
  // The fields come in the order width, height, largest value, with any run of blanks and #
  // comments before each.
  for (std::uint64_t& field : header.fields) {
    for (;;) {
      while (at < size && std::isspace(data[at])) ++at;
      // A '#' runs to the end of its line; the loop then skips blanks again, so several comment
      // lines in a row are passed over.
      if (at >= size || data[at] != '#') break;
      while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    }
    const std::size_t first = at;
    while (at < size && std::isdigit(data[at])) {
      // Checked before the digit is added: for "1234567890" the tenth digit stops the read with
      // the nine already summed.
      if (at - first == kLongestNumber) {
        header.number_too_long = true;
        return header;
      }
      field = field * 10 + (data[at++] - '0');
    }
    // No digit where a number is due (as in "P5 abc") leaves read false.
    if (at == first) return header;
  }
  // Exactly one blank is consumed after the largest value, so a first pixel byte whose value looks
  // like a blank is not skipped.
  if (at >= size || !std::isspace(data[at])) return header;
  header.read = true;
  header.pixels_at = at + 1;
  return header;
}

}  // namespace

HeaderSize pnm_header(const std::uint8_t* data, std::size_t size) {
  const PnmHeader h = read_header(data, size);
  if (!h.read || h.fields[0] == 0 || h.fields[1] == 0) return {};
  return {true, h.fields[0], h.fields[1]};
}

std::string decode_pnm(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  const PnmHeader h = read_header(data, size);
  if (h.number_too_long) return "damaged PNM: a number of its header has more than " + std::to_string(kLongestNumber) + " digits";
  if (!h.read || h.fields[0] == 0 || h.fields[1] == 0) return "damaged PNM: its header cannot be read";
  const std::uint64_t largest = h.fields[2];
  if (largest == 0 || largest > 65535) {
    return "damaged PNM: its largest value is " + std::to_string(largest) + ", not 1 to 65535";
  }
  const std::uint64_t width = h.fields[0], height = h.fields[1];
  const int channels = data[1] == '6' ? 3 : 1;
  const std::uint64_t sample_bytes = largest > 255 ? 2 : 1;
  const std::uint64_t row_samples = width * static_cast<std::uint64_t>(channels);
  const std::uint64_t needed = row_samples * sample_bytes * height;
  const std::uint64_t have = h.pixels_at <= size ? size - h.pixels_at : 0;
  // Bytes beyond what the pixels need are left unread.
  if (have < needed) {
    return "truncated PNM: its pixels need " + std::to_string(needed) + " bytes, and the file has " + std::to_string(have);
  }
  if (std::string refused = sink.begin(static_cast<int>(width), static_cast<int>(height), channels); !refused.empty()) {
    return refused;
  }
  std::vector<std::uint8_t> row(row_samples);
  const std::uint8_t* in = data + h.pixels_at;
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint64_t i = 0; i < row_samples; ++i, in += sample_bytes) {
      const std::uint64_t value = sample_bytes == 2 ? (std::uint64_t{in[0]} << 8) | in[1] : in[0];
      if (value > largest) {
        return "damaged PNM: a sample of " + std::to_string(value) + ", above its largest value " + std::to_string(largest);
      }
      // Rounded to nearest: with largest 1000, a sample of 500 gives (127500 + 500) / 1000 = 128.
      row[i] = static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
    }
    sink.add(static_cast<int>(y), 0, 1, static_cast<int>(width), row.data());
  }
  return {};
}

}  // namespace pelnor::make::decoders
