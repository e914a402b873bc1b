// Telling the kinds of SOURCE apart, and the kinds of a single file.
#include "make/sources.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "disk/host_read.hpp"
#include "driver/library_paths.hpp"
#include "library/library_files.hpp"
#include "make/clip_art_sources.hpp"
#include "make/host_types.hpp"
#include "clipart/pog_file.hpp"
#include "clipart/shp_file.hpp"

namespace pelnor::make {

namespace {

constexpr std::array<std::uint8_t, 4> kCopyTrailer{0xFF, 0xFF, 0xFF, 0xFF};

struct FileSource {
  const std::string& argument;
  std::vector<std::uint8_t>& bytes;  // the reader may take them over
};

bool is_picture_file(const FileSource& file) { return picture_kind(file.bytes.data(), file.bytes.size()) != nullptr; }
bool begins_as_picture(const FileSource& file) { return picture_magic(file.bytes.data(), file.bytes.size()) != nullptr; }
bool is_copy_file(const FileSource& file) { return is_picture_copy(file.bytes); }
bool is_clip_art_file(const FileSource& file) { return is_clip_art_size(file.bytes.size()); }
bool is_disk_image(const FileSource& file) { return holds_disk_volume(file.bytes, file.argument); }
bool is_named_as_image(const FileSource& file) { return has_image_name(file.argument); }
bool is_pog_file(const FileSource& file) { return clipart::is_pog(file.bytes); }
bool is_shp_file(const FileSource& file) { return clipart::is_shp(file.bytes); }
bool is_named_as_pog(const FileSource& file) { return has_extension(file.argument, ".POG"); }
bool is_named_as_shp(const FileSource& file) { return has_extension(file.argument, ".SHP"); }

SourceOutcome read_clip_art(const FileSource& file, const SourceSettings&) {
  SourceOutcome outcome;
  MadeGraphic graphic{{}, file_name_of(file.argument)};
  std::copy_n(file.bytes.begin(), graphic.record.size(), graphic.record.begin());
  outcome.graphics.push_back(std::move(graphic));
  outcome.found = "clip-art file of " + std::to_string(file.bytes.size()) + " bytes, 1 graphic";
  return outcome;
}

SourceOutcome read_picture_file(const FileSource& file, const SourceSettings& settings) {
  return read_picture(file.argument, file.bytes, settings);
}

SourceOutcome read_pog_file(const FileSource& file, const SourceSettings&) {
  return read_pog_source(file.argument, file.bytes);
}

SourceOutcome read_shp_file(const FileSource& file, const SourceSettings& settings) {
  return read_shp_source(file.argument, file.bytes, settings);
}

// Print Shop GS clip art, told by the type its name or AppleDouble file keeps.
SourceOutcome read_gs_file(const std::vector<std::uint8_t>& bytes, const HostGsFile& gs, const SourceSettings& settings,
                           SourceOutcome outcome) {
  outcome.graphics.push_back({gs_graphic(gs.kind, bytes.data(), settings.picture), gs.name});
  outcome.found = std::string("Print Shop GS ") + gs_kind_text(gs.kind) + " clip art, 1 graphic";
  return outcome;
}

SourceOutcome read_image_file(const FileSource& file, const SourceSettings& settings) {
  return read_disk_image(file.argument, std::move(file.bytes), settings.picture);
}

// The kinds a file is told by from its bytes, tried in this order; a new
// kind of file SOURCE is one more row. A picture copy comes first: its
// trailer marks it whatever its record's first bytes look like; then a
// picture, whose header is checked, before the bare size of a clip-art file;
// then, to say it is damaged, a file that only begins as a picture does
// (told by its own signature before any disk image is tried: a BMP's
// pixels can look like a volume's blocks); then a disk image, by the volume
// pelnor-disk's reader finds in it; last, to say it is damaged, a file
// named as an image that holds no volume. A New Print Shop or PrintMaster
// file is told by its content (a header counting exactly the records that
// follow; graphics that begin with 0B and end at the file's end), and one
// named .POG or .SHP that is not whole is said to be damaged, before any
// disk image is tried (a damaged .POG can look like a volume's blocks). (Print Shop GS clip art is told before all of these, by the
// type its host name or AppleDouble file keeps: read_file_source.)
struct ContentKind {
  SourceKind kind;
  bool (*recognises)(const FileSource&);
  SourceOutcome (*read)(const FileSource&, const SourceSettings&);
};
constexpr std::array<ContentKind, 10> kContentKinds{{
    {SourceKind::clip_art, is_copy_file, read_clip_art},
    {SourceKind::picture, is_picture_file, read_picture_file},
    {SourceKind::clip_art, is_clip_art_file, read_clip_art},
    {SourceKind::clip_art, is_pog_file, read_pog_file},
    {SourceKind::clip_art, is_shp_file, read_shp_file},
    {SourceKind::clip_art, is_named_as_pog, read_pog_file},
    {SourceKind::clip_art, is_named_as_shp, read_shp_file},
    {SourceKind::picture, begins_as_picture, read_picture_file},
    {SourceKind::disk_image, is_disk_image, read_image_file},
    {SourceKind::disk_image, is_named_as_image, read_image_file},
}};

bool has_library_extension(const std::string& argument) {
  const std::string_view base = base_name_of(argument);
  if (base.size() == argument.size()) return false;
  std::string extension = argument.substr(base.size() + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == "DAT" || extension == "NAM";
}

ReadSource failed(const std::string& what, std::string reason) {
  ReadSource read;
  read.outcome.failures.push_back({what, std::move(reason)});
  return read;
}

ReadSource read_file_source(const std::string& argument, const SourceSettings& settings) {
  disk::HostRead read = disk::read_regular_file(argument, kLargestInput, "the largest file read");
  if (!read.problem.empty()) return failed(argument, read.problem);
  const std::size_t size = read.bytes.size();
  SourceOutcome typed;
  if (read.identity.known) typed.inputs.push_back(read.identity);
  if (const std::optional<HostGsFile> gs = host_gs_file(argument, file_name_of(argument), size, typed)) {
    return {SourceKind::clip_art, read_gs_file(read.bytes, *gs, settings, std::move(typed))};
  }
  const FileSource file{argument, read.bytes};
  for (const ContentKind& kind : kContentKinds) {
    if (!kind.recognises(file)) continue;
    ReadSource source{kind.kind, kind.read(file, settings)};
    if (read.identity.known) source.outcome.inputs.push_back(read.identity);
    return source;
  }
  return failed(argument, "of an unknown kind (" + std::to_string(size) +
                              " bytes): not a library, a folder, a clip-art file, a picture or a disk image");
}

}  // namespace

bool is_clip_art_size(std::uint64_t size) { return size == kClipArtSize || size == kPaddedClipArtSize; }

bool is_picture_copy(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() == kPaddedClipArtSize && std::equal(kCopyTrailer.begin(), kCopyTrailer.end(), bytes.end() - 4);
}

std::string file_name_of(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  return path.substr(start);
}

std::string stem_of(const std::string& path) {
  const std::string name = file_name_of(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<FileIdentity> library_beside(const std::string& folder) {
  std::string base = folder;
  while (!base.empty() && is_path_separator(base.back())) base.pop_back();
  const std::string name = file_name_of(base);
  if (name.empty() || name == "." || name == "..") return {};
  std::vector<FileIdentity> files;
  for (const std::string& path : {data_file_of(base), name_file_of(base)}) {
    const EntryInfo there = inspect_target(path);
    if (there.kind == EntryKind::regular && there.identity.known) files.push_back(there.identity);
  }
  return files;
}

// The graphics file a name file names: "ART.PNM" names the New Print Shop
// file ART.POG beside it (or ART.pog), "ART.SDR" the PrintMaster file
// ART.SHP, as "ART.NAM" names the library ART.DAT; none when there is none.
std::optional<std::string> graphics_file_named_by(const std::string& argument) {
  struct Pair {
    const char* names;
    const char* upper;
    const char* lower;
  };
  for (const Pair pair : {Pair{".PNM", ".POG", ".pog"}, Pair{".SDR", ".SHP", ".shp"}}) {
    if (!has_extension(argument, pair.names)) continue;
    const std::string graphics = name_file_beside(argument, pair.upper, pair.lower);
    if (path_exists(graphics)) return graphics;
  }
  return std::nullopt;
}

ReadSource read_source(const std::string& argument, const SourceSettings& settings) {
  if (has_library_extension(argument)) return {SourceKind::library, read_library(argument)};
  if (const std::optional<std::string> graphics = graphics_file_named_by(argument)) {
    return read_file_source(*graphics, settings);
  }
  const EntryInfo there = inspect_target(argument);
  switch (there.kind) {
    case EntryKind::directory: {
      ReadSource read{SourceKind::folder, {}};
      SourceKind kind = SourceKind::folder;
      read.outcome = read_folder(argument, kind, settings);
      read.kind = kind;
      return read;
    }
    case EntryKind::regular: return read_file_source(argument, settings);
    case EntryKind::missing:
      // "ART" names the library ART.DAT, as it does for pelnor.
      if (inspect_target(data_file_of(argument)).kind != EntryKind::missing) {
        return {SourceKind::library, read_library(argument)};
      }
      return failed(argument, "no such file, folder or library");
    default: return failed(argument, std::string(kind_text(there.kind)) + ", not a file or a folder");
  }
}

}  // namespace pelnor::make
