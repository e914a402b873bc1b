// What goes onto a volume, already in ProDOS terms: legal names, types and
// dates decided. The writer lays it out; nothing here knows about the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/file_types.hpp"
#include "fs/prodos/prodos_date.hpp"

namespace pelnor::disk {

inline constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

struct PlannedFile {
  std::string name;                         // legal, unique in its directory
  const std::vector<std::uint8_t>* bytes;  // owned by the source it came from
  FileType type;
  ProdosDate created;
  ProdosDate modified;
  // Neighbouring files of one group (a set: its sheet and its graphics'
  // files) go onto one volume of a split set together; kNoGroup: alone.
  std::size_t group = kNoGroup;
};

struct PlannedDirectory {
  std::string name;  // legal, unique on the volume
  ProdosDate created;
  std::vector<PlannedFile> files;
};

struct VolumePlan {
  std::string name;  // legal
  ProdosDate created;
  std::uint32_t total_blocks = 0;
  std::vector<PlannedDirectory> directories;  // at most 51, each a subdirectory of the volume
};

}  // namespace pelnor::disk
