#include "disk/planner.hpp"

#include "disk/file_kind.hpp"
#include "fs/prodos/file_types.hpp"
#include "fs/prodos/layout.hpp"
#include "fs/prodos/prodos_name.hpp"

namespace pelnor::disk {

namespace {

constexpr std::uint16_t kHiresPage = 0x2000;
constexpr std::uint16_t kClipArtAddress = 0x5800;

// Each kind of file (disk/file_kind.hpp, where the kinds are told apart)
// and its ProDOS type and aux type:
//   sheet        SET.x, 8192 bytes                 BIN  $2000  (hi-res page 1)
//   .RAG / .RAX  name ends so                      BIN  $0000
//   picture copy 576 bytes ending FF FF FF FF      BIN  $5800  (where clip art loads)
//   anything     -                                 BIN  $0000
FileType classify_file(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  switch (file_kind(name, bytes)) {
    case FileKind::sheet: return {kTypeBinary, kHiresPage};
    case FileKind::copy: return {kTypeBinary, kClipArtAddress};
    case FileKind::bitmap:
    case FileKind::other: break;
  }
  return {kTypeBinary, 0x0000};
}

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
