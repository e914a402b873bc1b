// The clip-art files of the other programs of the family, as SOURCEs: New
// Print Shop (.POG with its .PNM names), PrintMaster (.SHP with its .SDR
// names) and Print Shop GS clip art (monochrome and colour). Each file is
// told by its bytes; its name only says a file that is not whole is a
// damaged one of its kind. The layouts are in clipart/FORMAT.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clipart/gs_clip_art.hpp"
#include "make/made_graphic.hpp"
#include "make/picture_graphic.hpp"

namespace pelnor::make {

struct SourceSettings;  // sources.hpp

// Whether the file's name ends in this extension (".POG"), in any case.
bool has_extension(const std::string& argument, const char* extension);

// The name file beside a graphics file: BASE.PNM for BASE.POG (or
// BASE.pnm when only that exists), as a library's .NAM is found.
std::string name_file_beside(const std::string& argument, const char* upper, const char* lower);

// Names the graphics from the name file (16-byte records, as a library's
// .NAM) when there is one, counting the named; a name file that is there
// and cannot be read fails the SOURCE (false).
bool read_names_beside(const std::string& name_file, std::vector<MadeGraphic>& graphics, SourceOutcome& outcome,
                       std::size_t& named);

// A .POG, named from the .PNM beside it.
SourceOutcome read_pog_source(const std::string& argument, const std::vector<std::uint8_t>& bytes);

// A .SHP, named from the .SDR beside it; a graphic of another size than
// 88 x 52 is fitted as a picture of that size is.
SourceOutcome read_shp_source(const std::string& argument, const std::vector<std::uint8_t>& bytes,
                              const SourceSettings& settings);

// A Print Shop GS graphic: monochrome bytes as they are; a colour one
// through its colours' lightness and the chosen dither, as a picture.
GraphicRecord gs_graphic(clipart::GsKind kind, const std::uint8_t* bytes, const PictureSettings& settings);

// "monochrome" or "colour".
const char* gs_kind_text(clipart::GsKind kind);

}  // namespace pelnor::make
