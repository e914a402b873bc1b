// --list and --check of an archive of files (ShrinkIt, Binary II), which holds no
// volume: each file's name (its folders parted by "/", whatever separator
// the archive kept), ProDOS type, aux type and the sizes of its forks; then
// each thread left out, which makes the status 1.
#pragma once

#include <string>

#include "archive/nufx_archive.hpp"
#include "disk/console.hpp"

namespace pelnor::disk {

int list_archive(const std::string& path, const archive::NufxArchive& files, Console& console);
int check_archive(const std::string& path, const archive::NufxArchive& files, Console& console);

// The name as the programs show it: "ART/OLD/CAT" of "ART:OLD:CAT", escaped.
std::string archived_name(const archive::ArchivedFile& file);

}  // namespace pelnor::disk
