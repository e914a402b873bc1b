// Any buffer coded and decoded again gives the same bytes, in a code whose
// size lies within the format's bounds; the decoder takes any bytes as a
// code stream without reading past them, and never accepts a cut stream.
#include <cstdint>
#include <vector>

#include "fuzz_check.hpp"
#include "picture/compressed_bitmap.hpp"
#include "picture/run_code.hpp"
#include "support/graphics.hpp"

namespace {

std::vector<std::uint8_t> encode(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> code(2 * size);  // exact size: ASan sees any write past it
  pelnor::CodeSink sink{code.data(), code.size()};
  const int result = pelnor::encode_runs(data, size, sink);
  FUZZ_CHECK(result > 0 && static_cast<std::size_t>(result) == sink.size);
  code.resize(sink.size);
  return code;
}

// The shortest code of `size` bytes: one value below C0 repeated.
std::size_t smallest_code(std::size_t size) {
  const std::size_t rest = size % 63;
  return 2 * (size / 63) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as a stream to decode: nothing may be read or written outside.
  {
    std::vector<std::uint8_t> code(data, data + size);  // exact size: ASan sees any overread
    std::vector<std::uint8_t> out(pelnor::kBitmapPixelBytes);
    const pelnor::DecodeResult r = pelnor::decode_runs(code.data(), code.size(), out.data(), out.size());
    FUZZ_CHECK(r.code_used <= code.size() && r.produced <= out.size());
    FUZZ_CHECK((r.status == pelnor::DecodeStatus::ok) == (r.produced == pelnor::kBitmapPixelBytes && r.code_used == code.size()));
  }
  if (size == 0) return 0;

  const std::vector<std::uint8_t> code = encode(data, size);
  FUZZ_CHECK(code.size() <= 2 * size);
  FUZZ_CHECK(code.size() >= smallest_code(size));
  if (size == pelnor::kBitmapPixelBytes) {  // a whole bitmap: a .RAX file's bounds hold
    const std::size_t file_size = pelnor::kBitmapHeaderSize + code.size();
    FUZZ_CHECK(file_size >= pelnor::kSmallestCompressedFile);
    FUZZ_CHECK(file_size <= pelnor::kLargestCompressedFile);
  }
  FUZZ_CHECK(code == pelnor::testing::model_run_code(pelnor::testing::Bytes(data, data + size)));

  std::vector<std::uint8_t> back(size);
  const pelnor::DecodeResult r = pelnor::decode_runs(code.data(), code.size(), back.data(), back.size());
  FUZZ_CHECK(r.status == pelnor::DecodeStatus::ok);
  FUZZ_CHECK(std::equal(back.begin(), back.end(), data));

  // Cut by one byte, the code no longer makes the whole buffer.
  const pelnor::DecodeResult cut = pelnor::decode_runs(code.data(), code.size() - 1, back.data(), back.size());
  FUZZ_CHECK(cut.status != pelnor::DecodeStatus::ok);
  return 0;
}
