// An image file read whole and its volume walked, for the commands that
// read images.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive.hpp"
#include "io/bytes.hpp"
#include "fs/prodos/catalog.hpp"
#include "disk/console.hpp"
#include "fs/dos33/catalog.hpp"
#include "disk/image_file.hpp"
#include "fs/prodos/layout.hpp"

namespace pelnor::disk {

// The largest image file read: the most blocks a volume has, behind a 2IMG
// header, with room for the header's comment and creator data (a line of
// text and a few bytes in the images met; 1 MiB allows far more). A file
// claiming more is refused before it is read, whatever it holds.
inline constexpr std::uint64_t kTwoImgExtrasRoom = std::uint64_t{1} << 20;  // 1 MiB
inline constexpr std::uint64_t kLargestImageFile =
    std::uint64_t{kMaxBlocks} * kBlockSize + kTwoImgHeaderSize + kTwoImgExtrasRoom;  // 33,553,920 + 64 + 1,048,576

struct OpenedImage {
  Bytes file;
  Bytes reordered;                       // a DOS-order disk's blocks in ProDOS order
  const std::uint8_t* blocks = nullptr;  // block 0 within `file` or `reordered`
  Catalog catalog;
  bool readable = false;  // false: the file could not be read, or holds no volume
  // A DOS 3.3 disk: its catalog, read from `sectors` (the disk in DOS
  // order, within `file` or `reordered`); `catalog` is then empty.
  bool dos33 = false;
  dos33::Catalog dos_catalog;
  std::span<const std::uint8_t> sectors;
  // A disk read from a nibble image (media/nibble_disk.hpp): what the file
  // is ("WOZ 2", "NIB"; empty for a sector image) and a WOZ file's META
  // lines. `file` then holds the sectors decoded, in DOS order, or a
  // 3.5-inch disk's blocks (`media35`).
  std::string media;
  bool media35 = false;
  bool archived = false;  // `media` is an archive ("ShrinkIt") that held the disk's blocks
  std::vector<std::pair<std::string, std::string>> meta;
  // A disk read from a ZIP archive: its entry's path there (raw bytes:
  // escape to show); empty for an image file, or one that was gzipped.
  std::string entry;
};

// Reads the image at `path` in whichever order it keeps its blocks
// (volume_blocks.hpp), as ProDOS or as DOS 3.3; a file that ends in part
// of a block is read up to it and the lost part is damage. A folder, a
// library, a picture or any other file that is no image is named for what
// it is (not_an_image.hpp), and nothing is read of it as a volume.
// With `files`, an archive of files (ShrinkIt, Binary II; no disk in it) is read into
// it, and no volume (for --list, --check and --extract); without, it is named as no
// disk image.
OpenedImage open_image(const std::string& path, Console& console, archive::NufxArchive* files = nullptr);

// Whether `bytes` are an archive of files (ShrinkIt, Binary II) with no disk
// in it; if so, and `files` is given, the archive is read into it.
bool take_file_archive(const Bytes& bytes, archive::NufxArchive* files);

// The same for an image file's bytes already read, `name` giving the order
// tried first; `problem` gets why no volume is read, if none is. A NIB or
// WOZ file, told by its bytes, is decoded into its sectors first, and the
// sectors it could not give are damage (sector_damage.hpp). A gzip file
// or a ZIP archive holding one disk gives that disk (archive_images.hpp).
OpenedImage open_image_bytes(Bytes file, std::string_view name, std::string& problem);

// Says each problem (all of them, or only the damage) on stderr; gives how many.
std::size_t report_problems(const std::string& path, const Catalog& catalog, bool damage_only, Console& console);
std::size_t report_problems(const std::string& path, const dos33::Catalog& catalog, bool damage_only,
                            Console& console);
// Those of whichever file system the image holds.
std::size_t report_problems(const std::string& path, const OpenedImage& image, bool damage_only, Console& console);

}  // namespace pelnor::disk
