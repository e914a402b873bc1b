// A converted folder's files in the converter's order, set by set, and
// what its sheets hold that its other files do not. The sheets (SET.A to
// SET.9) are read back slot by slot; each graphic is matched to a picture
// copy whose record bytes it equals (each copy to one graphic, the copies
// in name order), and to the .RAG and .RAX the converter makes of it under
// that copy's stem (the first 11 characters of its name) when their bytes
// are that graphic's. The files then go set by set in set order: the
// sheet, then each graphic's copy, .RAG and .RAX in slot order; every other
// file after them, in name order. Dark slots at the end of the last sheet
// are no graphics, unless a copy there says so.
#pragma once

#include "disk/source.hpp"

namespace pelnor::disk {

// Orders `source`'s files so, marks each with its set, and notes the
// graphics of its sheets that have no picture copy, or no .RAG and .RAX,
// of their own here: the converter kept one file a name, or had no name.
void arrange_sets(Source& source);

}  // namespace pelnor::disk
