// Any bytes as a picture of one kind (PELNOR_FUZZ_KIND, "WebP" or "TIFF"),
// so that the fuzzer spends its time inside that kind's decoder: the reader
// either refuses them with a reason or gives pixels within the limits,
// never reading outside the bytes, and the row-at-a-time graphic takes or
// refuses them alike. Bytes of any other kind are left to picture_reader.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.hpp"
#include "make/picture_reader.hpp"

namespace {

// Smaller than the program's, so that each input runs in milliseconds.
constexpr pelnor::make::PictureLimits kLimits{512, 1u << 16, 64, 512u * 512u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);  // exact size: ASan sees any overread
  const char* magic = pelnor::make::picture_magic(bytes.data(), bytes.size());
  if (magic == nullptr || std::strcmp(magic, PELNOR_FUZZ_KIND) != 0) return 0;
  const pelnor::make::DecodedPicture picture = pelnor::make::decode_picture(bytes.data(), bytes.size(), kLimits);
  const pelnor::make::PictureGraphic graphic = pelnor::make::decode_graphic(bytes.data(), bytes.size(), {}, kLimits);
  FUZZ_CHECK(graphic.problem.empty() == picture.problem.empty());
  FUZZ_CHECK(picture.problem.empty() == (picture.pixels != nullptr));
  if (!picture.problem.empty()) return 0;
  FUZZ_CHECK(picture.width >= 1 && picture.height >= 1 && picture.channels >= 1 && picture.channels <= 4);
  FUZZ_CHECK(static_cast<std::uint64_t>(picture.width) <= kLimits.side && static_cast<std::uint64_t>(picture.height) <= kLimits.side);
  FUZZ_CHECK(static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) <= kLimits.held_pixels);
  // The graphic is made from the picture's own size.
  FUZZ_CHECK(graphic.width == picture.width && graphic.height == picture.height);
  return 0;
}
