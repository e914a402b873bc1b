// What the IMAGE of --list, --check or --extract is when it is no disk
// image, and what to do with it instead, so that a user who hands the
// reading commands a library, a picture or a folder is told so in one line
// rather than given the walk's findings about a volume that is not there.
// A file is an image when its bytes hold a volume (a ProDOS volume
// directory in block 2, a DOS 3.3 disk), when it starts as a 2IMG file or
// is a NIB or WOZ nibble image (media/nibble_disk.hpp), or
// when its name is an image's (.po, .2mg, .hdv, .do, .dsk, any case): such
// a file that holds no volume is a damaged image, and the reader says why.
#pragma once

#include <string>

#include "io/bytes.hpp"

namespace pelnor::disk {

// Before anything is read: a folder ("a folder, not a disk image
// (pelnor-disk ART makes one)"), or a library named as pelnor takes it,
// "ART" with no file of that name and ART.DAT beside it. Empty for
// anything else.
std::string not_an_image_entry(const std::string& path);

// The bytes read from `path`: empty when they are an image's (above),
// else what they are, by content where it tells (a picture, a sheet, a
// picture copy, a clip-art file) and by name where only the name does (a
// library's .DAT or .NAM, a .RAG or .RAX bitmap), with what makes of it
// what the user most likely wants; anything else is said not to be one.
std::string not_an_image(const std::string& path, const Bytes& bytes);

}  // namespace pelnor::disk
