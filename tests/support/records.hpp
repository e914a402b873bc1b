// The converter's record types filled from test bytes.
#pragma once

#include <algorithm>

#include "library/records.hpp"
#include "support/files.hpp"

namespace pelnor::testing {

inline GraphicRecord to_record(const Bytes& bytes) {
  GraphicRecord record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  return record;
}

}  // namespace pelnor::testing
