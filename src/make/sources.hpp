// The SOURCEs of a run, each recognised by what it is:
//   - a library ("ART", "ART.DAT", "ART.NAM"), found as pelnor finds it;
//   - a folder: one pelnor wrote (it holds SET.A) gives its sheets back,
//     any other folder its clip-art files and pictures;
//   - a file, by its bytes (content_kinds in sources.cpp, tried in order):
//     a picture copy, a picture, a clip-art file, a disk image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "make/made_graphic.hpp"
#include "make/picture_graphic.hpp"
#include "make/picture_reader.hpp"

namespace pelnor::make {

enum class SourceKind : std::uint8_t { library, converted_folder, folder, clip_art, picture, disk_image };

// The most bytes read from any one file: a library of 117323 graphics.
inline constexpr std::uint64_t kLargestInput = std::uint64_t{64} << 20;

struct SourceSettings {
  PictureSettings picture;
  std::optional<std::string> picture_name;  // --name
  PictureLimits limits;
};

struct ReadSource {
  std::optional<SourceKind> kind;  // empty: not recognised, or not there
  SourceOutcome outcome;
};

ReadSource read_source(const std::string& argument, const SourceSettings& settings);

// The files of the library beside a folder ("ART.DAT" and "ART.NAM", as
// pelnor finds them, beside "ART/"): most often the library the folder was
// converted from. Their identities; none when there is no such library.
std::vector<FileIdentity> library_beside(const std::string& folder);

// The kinds, for read_source and the tests.
SourceOutcome read_library(const std::string& argument);
SourceOutcome read_folder(const std::filesystem::path& folder, SourceKind& kind, const SourceSettings& settings);
SourceOutcome read_picture(const std::string& argument, const std::vector<std::uint8_t>& bytes,
                           const SourceSettings& settings);

// A disk image (image_source.cpp): whether the bytes hold a volume that
// pelnor-disk's reader reads (a ProDOS volume or a DOS 3.3 disk), whether
// the name is one images are given (.po, .dsk, .do, .2mg, .hdv, any case),
// and its clip-art files and converted folders. `picture` is how a colour
// graphic on it (Print Shop GS clip art) is made monochrome.
bool holds_disk_volume(const std::vector<std::uint8_t>& bytes, const std::string& argument);
bool has_image_name(const std::string& argument);
SourceOutcome read_disk_image(const std::string& argument, std::vector<std::uint8_t> bytes,
                              const PictureSettings& picture = {});

// The clip-art sizes: a bare record, or a record and four filler bytes
// (FF FF FF FF in the picture copies pelnor writes).
inline constexpr std::size_t kClipArtSize = kGraphicRecordSize;          // 572
inline constexpr std::size_t kPaddedClipArtSize = kGraphicRecordSize + 4;  // 576
bool is_clip_art_size(std::uint64_t size);
bool is_picture_copy(const std::vector<std::uint8_t>& bytes);

// The last component of a path ("ART" of "LIBS/ART"), and that without its
// extension ("CAT" of "photos/cat.png").
std::string file_name_of(const std::string& path);
std::string stem_of(const std::string& path);

}  // namespace pelnor::make
