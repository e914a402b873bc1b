// From loaded SOURCEs to what goes on the volume: every name made legal and
// unique in its directory, every file typed and dated. The renames are
// kept so the run can say which names changed.
#pragma once

#include <string>
#include <vector>

#include "disk/source.hpp"
#include "fs/prodos/volume_plan.hpp"

namespace pelnor::disk {

struct Rename {
  std::string from;  // "ART/1ST.PLACE": the SOURCE's base name and the file's name
  std::string to;    // "ART/X1ST.PLACE": the subdirectory's and the file's ProDOS names
};

struct Planned {
  std::vector<PlannedDirectory> directories;  // one per source, in order
  std::vector<Rename> renames;
};

// The plan keeps pointers to the sources' bytes: `sources` must outlive it.
Planned plan_directories(const std::vector<Source>& sources);

}  // namespace pelnor::disk
