#include "disk/not_an_image.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "disk/file_kind.hpp"
#include "disk/picture_signature.hpp"
#include "fs/prodos/layout.hpp"
#include "disk/volume_blocks.hpp"
#include "driver/library_paths.hpp"
#include "io/host_files.hpp"
#include "library/library_files.hpp"
#include "library/records.hpp"
#include "archive/archive.hpp"
#include "media/nibble_disk.hpp"
#include "view/png_mark.hpp"

namespace pelnor::disk {

namespace {

constexpr std::array<std::string_view, 5> kImageExtensions{".po", ".2mg", ".hdv", ".do", ".dsk"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// The last path component ("SET.A" of "ART/SET.A").
std::string_view last_name(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  return path.substr(start);
}

// ".dat" of "ART.DAT", lower-cased; empty without an extension.
std::string extension_of(std::string_view path) {
  const std::string_view name = last_name(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string() : lower(name.substr(dot));
}

bool has_image_name(std::string_view path) {
  const std::string extension = extension_of(path);
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
}

// What the reader walks: a DOS 3.3 disk, or a volume directory header in
// block 2 (in whichever order the file keeps a 140K disk's blocks).
bool holds_volume(const Bytes& bytes, std::string_view path) {
  const VolumeBlocks volume = locate_volume(bytes, path);
  if (!volume.problem.empty()) return false;
  if (volume.dos33) return true;
  return volume.count > kVolumeDirKey &&
         holds_volume_header(volume.blocks(bytes) + std::size_t{kVolumeDirKey} * kBlockSize);
}

bool starts_as_two_img(const Bytes& bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), "2IMG", 4) == 0; }

// "ART" of "ART/SET.A", "." of "SET.A": the folder a converted file is in.
std::string folder_holding(const std::string& path) {
  std::string folder = folder_of(path);
  while (folder.size() > 1 && is_path_separator(folder.back())) folder.pop_back();
  return folder;
}

std::string library_line(const std::string& data_file) {
  return "a library, not a disk image (pelnor-disk " + data_file + " makes one)";
}

// A file pelnor writes, or clip art: the folder that holds it makes an image.
std::string converted_file_line(const std::string& path, std::string_view what) {
  return std::string(what) + ", not a disk image (pelnor-disk " + folder_holding(path) + " makes one of its folder)";
}

}  // namespace

std::string not_an_image_entry(const std::string& path) {
  const EntryKind kind = inspect_target(path).kind;
  if (kind == EntryKind::directory) return "a folder, not a disk image (pelnor-disk " + path + " makes one)";
  if (kind != EntryKind::missing || !extension_of(path).empty()) return {};
  const std::string data_file = data_file_of(std::string(base_name_of(path)));
  return inspect_target(data_file).kind == EntryKind::regular ? library_line(path) : std::string();
}

std::string not_an_image(const std::string& path, const Bytes& bytes) {
  if (has_image_name(path) || starts_as_two_img(bytes) || media::is_nibble_image(bytes) ||
      archive::is_archive(bytes) || holds_volume(bytes, path)) {
    return {};
  }
  const std::string extension = extension_of(path);
  if (extension == ".dat") return library_line(path);
  if (extension == ".nam") {
    return "a library's name file, not a disk image (pelnor-disk " + data_file_of(std::string(base_name_of(path))) +
           " makes one)";
  }
  if (view::has_viewer_mark(bytes.data(), bytes.size())) return converted_file_line(path, "a picture pelnor-view made");
  if (const char* picture = picture_signature(bytes.data(), bytes.size())) {
    const char* article = std::string_view(picture) == "SVG" ? "an " : "a ";  // said "ess-vee-gee"
    return article + std::string(picture) + " picture, not a disk image (pelnor-make -o LIB " + path +
           " makes a library of it)";
  }
  switch (file_kind(last_name(path), bytes)) {
    case FileKind::sheet: return converted_file_line(path, "a sheet pelnor wrote");
    case FileKind::bitmap: return converted_file_line(path, "a bitmap pelnor wrote");
    case FileKind::copy: return converted_file_line(path, "a picture copy (a clip-art file)");
    case FileKind::other: break;
  }
  if (bytes.size() == kGraphicRecordSize) return converted_file_line(path, "a clip-art file");
  return "not a disk image: it holds no ProDOS volume or DOS 3.3 disk (" + std::to_string(bytes.size()) +
         (bytes.size() == 1 ? " byte)" : " bytes)");
}

}  // namespace pelnor::disk
