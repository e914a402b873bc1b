// The short names `pelnor-disk --list` shows for ProDOS file types.
#include "fs/prodos/file_types.hpp"

#include <cstdio>

#include "fs/prodos/layout.hpp"

namespace pelnor::disk {

std::string_view type_name(std::uint8_t type, char (&scratch)[4]) {
  switch (type) {
    case kTypeText: return "TXT";
    case kTypeBinary: return "BIN";
    case kTypeDirectory: return "DIR";
    case 0xFC: return "BAS";
    case 0xFF: return "SYS";
    default: break;
  }
  std::snprintf(scratch, sizeof scratch, "$%02X", type);
  return scratch;
}

}  // namespace pelnor::disk
