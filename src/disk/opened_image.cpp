#include "disk/opened_image.hpp"

#include <algorithm>
#include <utility>

#include "archive/archive.hpp"
#include "archive/unpack.hpp"
#include "disk/archive_images.hpp"
#include "disk/host_read.hpp"
#include "disk/not_an_image.hpp"
#include "disk/sector_damage.hpp"
#include "disk/volume_blocks.hpp"
#include "io/shown_text.hpp"
#include "media/nibble_disk.hpp"

namespace pelnor::disk {

namespace {

bool holds_disk(const archive::NufxArchive& archive) {
  return std::any_of(archive.files.begin(), archive.files.end(),
                     [](const archive::ArchivedFile& entry) { return entry.is_disk; });
}

}  // namespace

bool take_file_archive(const Bytes& bytes, archive::NufxArchive* files) {
  if (files == nullptr || !archive::is_archive(bytes)) return false;
  archive::NufxArchive archive = archive::read_archive(bytes);
  if (holds_disk(archive) || archive.files.empty()) return false;
  *files = std::move(archive);
  return true;
}

OpenedImage open_image(const std::string& path, Console& console, archive::NufxArchive* files) {
  if (const std::string what = not_an_image_entry(path); !what.empty()) {
    console.fail(path, what);
    return {};
  }
  HostRead read = read_regular_file(path, kLargestImageFile, "the largest image");
  if (!read.problem.empty()) {
    console.fail(path, read.problem);
    return {};
  }
  if (const std::string what = archive::is_packed(read.bytes) ? "" : not_an_image(path, read.bytes); !what.empty()) {
    console.fail(path, what);
    return {};
  }
  if (take_file_archive(read.bytes, files)) return {};
  std::string problem;
  OpenedImage opened = open_image_bytes(std::move(read.bytes), path, problem);
  if (!problem.empty()) console.fail(path, problem);
  return opened;
}

namespace {

void open_volume(OpenedImage& opened, std::string_view name, std::string& problem) {
  VolumeBlocks volume = locate_volume(opened.file, name);
  if (!volume.problem.empty()) {
    problem = volume.problem;
    return;
  }
  opened.reordered = std::move(volume.reordered);
  if (volume.dos33) {
    opened.dos33 = true;
    const std::uint8_t* sectors =
        volume.order == SectorOrder::prodos ? opened.reordered.data() : opened.file.data() + volume.offset;
    opened.sectors = std::span(sectors, kDisk525Bytes);
    opened.dos_catalog = dos33::read_catalog(opened.sectors);
    std::vector<dos33::Problem>& problems = opened.dos_catalog.problems;
    if (!volume.partial.empty()) problems.insert(problems.begin(), {true, volume.partial});
    opened.readable = opened.dos_catalog.found;
    return;
  }
  opened.blocks = volume.order == SectorOrder::dos ? opened.reordered.data() : opened.file.data() + volume.offset;
  opened.catalog = read_catalog(opened.blocks, volume.count);
  if (!volume.partial.empty()) opened.catalog.problems.insert(opened.catalog.problems.begin(), {true, volume.partial});
  opened.readable = opened.catalog.found;
}

// The archive's damage, said before the volume's own problems.
template <typename Problems>
void put_first(Problems& problems, const std::vector<std::string>& damage) {
  for (std::size_t i = 0; i < damage.size(); ++i)
    problems.insert(problems.begin() + static_cast<std::ptrdiff_t>(i), {true, damage[i]});
}

// An archive of a disk (a ShrinkIt .sdk): its disk image thread's blocks, in
// ProDOS order, read as an image; a thread left out is its damage.
void open_archived_disk(OpenedImage& opened, const Bytes& file, std::string& problem) {
  archive::NufxArchive archive = archive::read_archive(file);
  opened.media = archive.kind;
  opened.archived = true;
  auto disk = std::find_if(archive.files.begin(), archive.files.end(),
                           [](const archive::ArchivedFile& entry) { return entry.is_disk; });
  if (disk == archive.files.end() && !archive.files.empty()) {
    problem = "a " + archive.kind + " archive of files, not of a disk (pelnor-disk --list shows them)";
    return;
  }
  if (disk == archive.files.end()) {
    problem = archive.problems.empty() ? "a " + archive.kind + " archive that holds no disk"
                                       : "a " + archive.kind + " archive whose disk could not be read: " +
                                             archive.problems.front();
    return;
  }
  // Only the first disk is the image: anything else the archive holds is
  // named, never dropped unsaid.
  for (const archive::ArchivedFile& other : archive.files) {
    if (&other == &*disk) continue;
    archive.problems.push_back("\"" + shown_text(other.name) + "\"" +
                               (other.is_disk ? ": a second disk in the archive, which is not read (only the first is)"
                                              : ": a file beside the disk in the archive, which is not read"));
  }
  opened.file = std::move(disk->data);
  open_volume(opened, ".po", problem);
  if (opened.dos33)
    put_first(opened.dos_catalog.problems, archive.problems);
  else
    put_first(opened.catalog.problems, archive.problems);
}

}  // namespace

OpenedImage open_image_bytes(Bytes file, std::string_view name, std::string& problem) {
  if (archive::is_packed(file)) return open_archived_image(std::move(file), name, problem);
  OpenedImage opened;
  if (archive::is_archive(file)) {
    open_archived_disk(opened, file, problem);
    return opened;
  }
  if (!media::is_nibble_image(file)) {
    opened.file = std::move(file);
    open_volume(opened, name, problem);
    return opened;
  }
  media::NibbleDisk disk = media::read_nibble_image(file);
  if (!disk.problem.empty()) {
    problem = disk.problem;
    return opened;
  }
  opened.media = std::move(disk.kind);
  opened.media35 = disk.disk35;
  opened.meta = std::move(disk.meta);
  opened.file = std::move(disk.sectors);
  open_volume(opened, disk.disk35 ? ".po" : ".dsk", problem);  // a 5.25-inch disk decoded in DOS order, a 3.5-inch one in blocks
  apply_sector_damage(opened, disk.damage);
  return opened;
}

namespace {

template <typename Problems>
std::size_t report_each(const std::string& path, const Problems& problems, bool damage_only, Console& console) {
  std::size_t count = 0;
  for (const auto& problem : problems) {
    if (damage_only && !problem.damage) continue;
    console.fail(path, problem.text);
    ++count;
  }
  return count;
}

}  // namespace

std::size_t report_problems(const std::string& path, const Catalog& catalog, bool damage_only, Console& console) {
  return report_each(path, catalog.problems, damage_only, console);
}

std::size_t report_problems(const std::string& path, const dos33::Catalog& catalog, bool damage_only,
                            Console& console) {
  return report_each(path, catalog.problems, damage_only, console);
}

std::size_t report_problems(const std::string& path, const OpenedImage& image, bool damage_only, Console& console) {
  return image.dos33 ? report_problems(path, image.dos_catalog, damage_only, console)
                     : report_problems(path, image.catalog, damage_only, console);
}

}  // namespace pelnor::disk
