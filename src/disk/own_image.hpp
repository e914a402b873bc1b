// Telling an image this program wrote from any other file, so that a run
// with a default image name (ART.po beside ART, each volume of a split set)
// replaces only its own earlier images. Every image pelnor-disk writes
// starts its blocks with a boot program of this project's own: a ProDOS
// volume's block 0 (prodos/boot_loader.hpp), a DOS 3.3 disk's track 0
// sector 0 (dos33/boot_sector.hpp). In every container it writes, those
// 256 bytes lie at the blocks' start: block 0's first half is track 0's
// sector 0 in DOS order as well as in ProDOS order, so it is the file's
// first 256 bytes in a .po, .hdv, .do or .dsk file, and the 256 after the
// 64-byte 2IMG header in a .2mg file. A .woz file holds its sectors as bit
// streams; its INFO chunk's creator names this program and its version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "io/host_files.hpp"

namespace pelnor::disk {

// How much of a file's start tells: a 2IMG header and one sector.
inline constexpr std::size_t kOwnImageHead = 64 + 256;

// Whether the first bytes of a file (up to kOwnImageHead of them) are
// those of an image this program wrote.
bool is_own_image_head(const std::uint8_t* head, std::size_t size);

// Whether `path` is a regular file (the name itself, never a link's target)
// that this program wrote as an image. A file that cannot be read is not.
bool is_own_image(const std::filesystem::path& path);

// The same for the file `name` of a folder held open.
bool is_own_image_in(const HostFolder& folder, const std::string& name);

}  // namespace pelnor::disk
