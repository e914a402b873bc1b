// What the run says of its SOURCEs once it knows which kinds of file go on
// the image (--only, --dos33): what the image will not hold, on standard
// error (status 0: the image holds what there is), and the graphics of a
// library under new names, counted in one line and listed with -v.
#pragma once

#include <vector>

#include "disk/console.hpp"
#include "disk/file_kind.hpp"
#include "disk/source.hpp"

namespace pelnor::disk {

void say_source_notes(const std::vector<Source>& sources, FileKinds on_image, Console& console);

}  // namespace pelnor::disk
