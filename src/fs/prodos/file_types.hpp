// A ProDOS file type and aux type. BIN files are loaded at their aux type by
// BLOAD, so each kind of file carries the address it belongs at
// (disk/planner.cpp gives each kind its type).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelnor::disk {

struct FileType {
  std::uint8_t type = 0;
  std::uint16_t aux = 0;
  bool operator==(const FileType&) const = default;
};

// "BIN", "TXT", "DIR", "SYS", ... or "$XX" for a type without a short name.
std::string_view type_name(std::uint8_t type, char (&scratch)[4]);

}  // namespace pelnor::disk
