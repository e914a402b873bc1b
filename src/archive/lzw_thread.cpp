#include "archive/lzw_thread.hpp"

#include <algorithm>
#include <array>

#include "archive/crc16.hpp"

namespace pelnor::archive {

namespace {

constexpr unsigned kClear = 0x100;      // LZW/2: the table starts again
constexpr unsigned kFirstEntry = 0x101;
constexpr unsigned kEntries = 4096;     // 12-bit codes

// The table of strings: each entry is an earlier one and one byte more.
class LzwTable {
 public:
  void reset() {
    next_ = kFirstEntry;
    previous_ = kNone;
  }
  // The width of the next code: the encoder widens one code before the
  // table does, and never past 12 bits.
  [[nodiscard]] unsigned width() const {
    unsigned bits = 9;
    while (bits < 12 && (next_ + 1) >= (1u << bits)) ++bits;
    return bits;
  }
  // Appends the string of `code` to `out`; false for a code not yet made.
  bool expand(unsigned code, std::vector<std::uint8_t>& out) {
    const bool fresh = code == next_ && previous_ != kNone;
    if (code > next_ || (code == next_ && !fresh) || code == kClear) return false;
    const std::size_t start = out.size();
    unsigned walk = fresh ? previous_ : code;
    while (walk >= kFirstEntry) {
      out.push_back(suffix_[walk]);
      walk = prefix_[walk];
    }
    out.push_back(static_cast<std::uint8_t>(walk));
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    const std::uint8_t first = out[start];
    if (fresh) out.push_back(first);  // the KwKwK case: the string being made
    if (previous_ != kNone && next_ < kEntries) {
      prefix_[next_] = static_cast<std::uint16_t>(previous_);
      suffix_[next_] = first;
      ++next_;
    }
    previous_ = code;
    return true;
  }

 private:
  static constexpr unsigned kNone = 0xFFFF;
  std::array<std::uint16_t, kEntries> prefix_{};
  std::array<std::uint8_t, kEntries> suffix_{};
  unsigned next_ = kFirstEntry;
  unsigned previous_ = kNone;
};

// Codes read least significant bit first from a span that is never overrun.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool read(unsigned width, unsigned& code) {
    if (bit_ + width > bytes_.size() * 8) return false;
    code = 0;
    for (unsigned i = 0; i < width; ++i, ++bit_)
      code |= static_cast<unsigned>((bytes_[bit_ / 8] >> (bit_ % 8)) & 1) << i;
    return true;
  }
  [[nodiscard]] std::size_t bytes_used() const { return (bit_ + 7) / 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bit_ = 0;
};

// Decodes codes until `want` bytes are out; false when they run out first
// or one expands past `want` (a chunk never gives more than it holds).
bool decode_codes(LzwTable& table, CodeReader& reader, std::size_t want, bool clears,
                  std::vector<std::uint8_t>& out) {
  out.clear();
  while (out.size() < want) {
    unsigned code = 0;
    if (!reader.read(table.width(), code)) return false;
    if (clears && code == kClear) {
      table.reset();
      continue;
    }
    if (!table.expand(code, out) || out.size() > want) return false;
  }
  return true;
}

// Undoes the run-length coding: `delimiter`, a byte, a count gives count+1 of it.
bool unrun(std::span<const std::uint8_t> coded, std::uint8_t delimiter, std::vector<std::uint8_t>& chunk) {
  chunk.clear();
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] != delimiter) {
      chunk.push_back(coded[i]);
    } else {
      if (i + 2 >= coded.size()) return false;
      chunk.insert(chunk.end(), std::size_t{coded[i + 2]} + 1, coded[i + 1]);
      i += 2;
    }
    if (chunk.size() > kChunk) return false;
  }
  return chunk.size() == kChunk;
}

struct ChunkHead {
  std::size_t coded_length = 0;  // after run-length coding, before LZW
  bool lzw = false;
  std::size_t packed_length = 0;  // LZW/2: the chunk's bytes after its head; 0 for LZW/1
};

std::string damaged(std::size_t chunk, const char* what) {
  return "its chunk " + std::to_string(chunk + 1) + " " + what;
}

}  // namespace

Expanded unpack_lzw(LzwKind kind, std::span<const std::uint8_t> packed, std::size_t length) {
  Expanded result;
  const bool one = kind == LzwKind::lzw1;
  const std::size_t head = one ? 4 : 2;
  if (packed.size() < head) return {{}, "its packed data is shorter than its header"};
  const std::uint16_t stored_crc = static_cast<std::uint16_t>(packed[0] | (packed[1] << 8));
  const std::uint8_t delimiter = packed[head - 1];
  std::size_t at = head;
  std::uint16_t crc = 0;
  LzwTable table;
  std::vector<std::uint8_t> coded;
  std::vector<std::uint8_t> chunk;
  for (std::size_t index = 0; result.bytes.size() < length; ++index) {
    ChunkHead chunk_head;
    const std::size_t chunk_head_size = one ? 3 : 2;
    if (packed.size() - at < chunk_head_size) return {{}, damaged(index, "is cut short")};
    const unsigned word = packed[at] | (packed[at + 1] << 8);
    if (one) {
      chunk_head.coded_length = word;
      chunk_head.lzw = packed[at + 2] != 0;
    } else {
      chunk_head.coded_length = word & 0x1FFF;
      chunk_head.lzw = (word & 0x8000) != 0;
    }
    at += chunk_head_size;
    if (chunk_head.coded_length > kChunk) return {{}, damaged(index, "claims more than 4,096 bytes")};
    if (!one && chunk_head.lzw) {
      if (packed.size() - at < 2) return {{}, damaged(index, "is cut short")};
      const std::size_t total = packed[at] | (packed[at + 1] << 8);
      at += 2;
      if (total < 4 || total - 4 > packed.size() - at) return {{}, damaged(index, "claims more bytes than the thread holds")};
      chunk_head.packed_length = total - 4;
    }
    if (chunk_head.lzw) {
      if (one) table.reset();  // LZW/1 starts each chunk afresh; LZW/2 keeps its table
      const std::size_t span_length = one ? packed.size() - at : chunk_head.packed_length;
      CodeReader reader(packed.subspan(at, span_length));
      if (!decode_codes(table, reader, chunk_head.coded_length, !one, coded))
        return {{}, damaged(index, "has LZW codes that are damaged or run out")};
      at += one ? reader.bytes_used() : chunk_head.packed_length;
    } else {
      if (!one) table.reset();
      if (packed.size() - at < chunk_head.coded_length) return {{}, damaged(index, "is cut short")};
      coded.assign(packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + chunk_head.coded_length));
      at += chunk_head.coded_length;
    }
    if (chunk_head.coded_length == kChunk) {
      chunk.swap(coded);
    } else if (!unrun(coded, delimiter, chunk)) {
      return {{}, damaged(index, "does not expand to 4,096 bytes")};
    }
    if (one) crc = crc16_add(crc, chunk);
    const std::size_t take = std::min(kChunk, length - result.bytes.size());
    result.bytes.insert(result.bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
  }
  if (one && crc != stored_crc) return {{}, "its LZW/1 CRC is wrong"};
  return result;
}

}  // namespace pelnor::archive
