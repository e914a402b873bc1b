// Any 16 bytes make a picture name of 'A'-'Z', '0'-'9' and '.', at most 15
// characters, never using byte 15, and the one the naming rules give.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "picture/picture_name.hpp"
#include "support/graphics.hpp"

namespace {

std::string name_of(const std::uint8_t* record) {
  pelnor::NameBuffer names{};
  std::copy_n(record, 16, names.begin());
  names[15] = 0;  // as the reader leaves it
  pelnor::make_picture_name(names);
  FUZZ_CHECK(names[15] == 0 && names[16] == 0);
  return std::string(pelnor::picture_name_view(names));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  const std::string name = name_of(data);
  FUZZ_CHECK(name.size() <= 15);
  for (const char c : name) FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.');
  FUZZ_CHECK(name == pelnor::testing::model_picture_name(pelnor::testing::Bytes(data, data + 16)));

  std::uint8_t other[16];
  std::copy_n(data, 16, other);
  other[15] = static_cast<std::uint8_t>(~other[15]);  // byte 15 never matters
  FUZZ_CHECK(name_of(other) == name);
  return 0;
}
