// Disk images as SOURCEs: one image, or the volumes of one split set read
// together as one collection (image_source.cpp reads them, split_sets.cpp
// tells which volumes are one set).
#pragma once

#include "make/picture_graphic.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/nufx_archive.hpp"
#include "disk/opened_image.hpp"
#include "make/made_graphic.hpp"

namespace pelnor::make {

// An image opened, its volume found sound.
struct ImageVolume {
  std::string argument;
  disk::OpenedImage image;
  // The library's name as the image's own file name gives it ("ART" of
  // ART.dsk, or of ART.3.dsk in a split set): a DOS 3.3 disk has no folder
  // named for its SOURCE, so this is what pelnor-disk named its graphics
  // without a name after.
  std::string base;
  // An archive of files (ShrinkIt) in place of a volume: `image` is then
  // empty, and its files' folders are those their names give.
  bool archive = false;
  archive::NufxArchive files;
};

// "BIG.3.po" -> BIG, 3: the name pelnor-disk --split gives volume 3 of the
// images NAME.po, any image extension; none for any other name. `prefix`
// and `suffix` make the name of another volume: prefix + k + suffix.
struct SplitName {
  std::string set_name;  // "BIG"
  std::size_t number = 0;
  std::string prefix;    // "dir/BIG."
  std::string suffix;    // ".po"
};
std::optional<SplitName> split_name_of(const std::string& argument);

// A volume pelnor-disk wrote (its own boot block, own_image.hpp) under a
// name of a split set: read once the run has every SOURCE, with the other
// volumes of its set.
struct SplitVolume {
  ImageVolume volume;
  SplitName name;
};

// "ProDOS volume /ART", "DOS 3.3 disk, volume 254".
std::string image_what(const ImageVolume& volume);

// The graphics of the volumes, in order, each volume's in catalog order:
// its clip-art files, and every folder pelnor wrote as one collection of
// its files on all the volumes, at its first place. `what` opens the line
// said of them.
SourceOutcome read_image_volumes(const std::vector<const ImageVolume*>& volumes, const std::string& what,
                                 const PictureSettings& picture = {});

// The sets of each folder pelnor wrote, as each volume holds their sheets:
// `folder` is a ProDOS directory's path ("/BIG"), or "" for a DOS 3.3
// disk's one catalog; `held[v]` the sets (0 for SET.A) on volume v.
struct FolderSets {
  std::string folder;
  std::vector<std::vector<std::size_t>> held;
};
std::vector<FolderSets> sets_on_volumes(const std::vector<const ImageVolume*>& volumes);

}  // namespace pelnor::make
