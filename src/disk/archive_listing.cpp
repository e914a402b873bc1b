#include "disk/archive_listing.hpp"

#include <cstdio>

#include "fs/prodos/file_types.hpp"
#include "fs/prodos/prodos_name.hpp"

namespace pelnor::disk {

namespace {

std::string file_line(const archive::ArchivedFile& file) {
  constexpr std::size_t kNameColumn = 32;
  char scratch[4];
  const std::string_view type = type_name(static_cast<std::uint8_t>(file.file_type), scratch);
  char fields[96];
  std::snprintf(fields, sizeof fields, " %-3.*s $%04X %8zu", static_cast<int>(type.size()), type.data(),
                static_cast<unsigned>(file.aux_type & 0xFFFF), file.data.size());
  std::string line = archived_name(file);
  if (line.size() < kNameColumn) line.resize(kNameColumn, ' ');
  line += fields;
  if (file.has_resource) line += "  + " + std::to_string(file.resource.size()) + " resource";
  return line;
}

std::string archive_line(const archive::NufxArchive& files) {
  return files.kind + " archive, " + counted(files.files.size(), "file", "files");
}

}  // namespace

std::string archived_name(const archive::ArchivedFile& file) {
  std::string name = file.name;
  if (file.separator != '/' && file.separator != '\0')
    for (char& c : name)
      if (c == file.separator) c = '/';
  return printable_name(name);
}

int list_archive(const std::string& path, const archive::NufxArchive& files, Console& console) {
  console.result(archive_line(files));
  char header[96];
  std::snprintf(header, sizeof header, "%-32s %-3s %-5s %8s", "name", "typ", "aux", "eof");
  console.result(header);
  for (const archive::ArchivedFile& file : files.files) console.result(file_line(file));
  for (const std::string& problem : files.problems) console.fail(path, problem);
  return files.problems.empty() ? 0 : 1;
}

int check_archive(const std::string& path, const archive::NufxArchive& files, Console& console) {
  for (const std::string& problem : files.problems) console.fail(path, problem);
  if (!files.problems.empty()) return 1;
  console.say(path + ": " + archive_line(files) + ": no problems found");
  return 0;
}

}  // namespace pelnor::disk
