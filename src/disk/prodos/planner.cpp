#include "disk/prodos/planner.hpp"

#include "disk/prodos/file_types.hpp"
#include "disk/prodos/prodos_name.hpp"

namespace pelnor::disk {

namespace {

static_assert(kNoSet == kNoGroup, "a file of no set is a file of no group");

PlannedDirectory plan_directory(const Source& source, const std::string& name, std::vector<Rename>& renames) {
  PlannedDirectory dir;
  dir.name = name;
  dir.created = encode_date(source.time);
  DirectoryNames names;
  for (const SourceFile& file : source.files) {
    const std::string legal = names.claim(file.name);
    if (legal != file.name) renames.push_back({source.base_name + "/" + file.name, name + "/" + legal});
    const ProdosDate date = encode_date(file.time);
    dir.files.push_back({legal, &file.bytes, classify_file(legal, file.bytes), date, date, file.set});
  }
  return dir;
}

}  // namespace

Planned plan_directories(const std::vector<Source>& sources) {
  Planned planned;
  DirectoryNames volume_names;
  for (const Source& source : sources) {
    const std::string name = volume_names.claim(source.base_name);
    if (name != source.base_name) planned.renames.push_back({source.base_name, name});
    planned.directories.push_back(plan_directory(source, name, planned.renames));
  }
  return planned;
}

}  // namespace pelnor::disk
