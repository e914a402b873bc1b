// Sheet files: one per set, named "SET.%c" with the set letter, holding
// exactly the 8192 bytes of the ScreenImage with no header: the bare memory
// image of a hi-res page as a ProDOS BSAVE of the page stores it.
#pragma once

#include "io/fault.hpp"
#include "io/output_file.hpp"
#include "io/file_name.hpp"
#include "sheet/screen_image.hpp"

namespace pelnor {

// "SET.A" for set A, "SET.0" for set 0.
FileName sheet_file_name(int set_letter);

// Creates (or truncates) the sheet file and leaves it open: its descriptor, or -1.
int create_sheet_file(const OutputDirectory& dir, const FileName& name);

// Writes the whole image and closes the file; a file that could not be
// written whole is removed and gives Fault::cannot_write.
Fault write_sheet_file(const OutputDirectory& dir, const FileName& name, int fd,
                       const ScreenImage& screen);

// Closes the sheet file without putting it in place: nothing of it is left,
// and an older file of its name stays as it was.
void discard_sheet_file(const OutputDirectory& dir, const FileName& name, int fd);

}  // namespace pelnor
