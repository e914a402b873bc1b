// Writing the made library: LIB.DAT and LIB.NAM, or with --split the pairs
// LIB.1.DAT / LIB.1.NAM, LIB.2.DAT / LIB.2.NAM, ... of at most 291 graphics
// each, the most one pelnor run converts. Every file is written whole to a
// temporary file made exclusively beside its name, and all of them are
// written before any is put in place, together (io/file_set.hpp), so a
// failure leaves none of them and every older file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/host_files.hpp"
#include "make/made_graphic.hpp"

namespace pelnor::make {

inline constexpr std::size_t kGraphicsPerLibrary = 291;  // 31 sets of 9 and sets X and Y of 6: one pelnor run

// Where -o LIB puts the files: the folder, and LIB's last component with
// any extension dropped, as pelnor takes a library's name ("ART.DAT" and
// "ART" are both ART). Empty `name` when there is none ("LIBS/", ".DAT").
struct OutputName {
  std::string folder;  // "." for a bare name
  std::string name;
};
OutputName output_name_of(const std::string& argument);

struct LibraryPart {
  std::string data_name;  // "ART.DAT", "ART.1.DAT"
  std::string name_name;  // "ART.NAM", "ART.1.NAM"
  std::size_t first = 0;  // the part's graphics: [first, first + count)
  std::size_t count = 0;
};

// One part, or with `split` as many numbered parts as 291 a part needs
// (always numbered, even when one is enough).
std::vector<LibraryPart> plan_parts(const std::string& name, std::size_t graphics, bool split);

// The data file's and the name file's bytes of a part.
std::vector<std::uint8_t> data_bytes(const std::vector<MadeGraphic>& graphics, const LibraryPart& part);
std::vector<std::uint8_t> name_bytes(const std::vector<MadeGraphic>& graphics, const LibraryPart& part);

// A file of a SOURCE, known by its identity on the disk, and the SOURCE as given.
struct SourceFile {
  FileIdentity identity;
  std::string source;
};

// What the library's files may replace. A file there already is replaced
// only when it is a library's (whole 572-byte records in a .DAT, whole
// 16-byte records in a .NAM) and neither a SOURCE's file nor the library
// beside a folder SOURCE, or with --overwrite; never when it is a SOURCE's
// file, a link, a folder, a FIFO or a device.
struct Guard {
  std::vector<SourceFile> sources;  // every file of every SOURCE, whatever name leads to it
  std::vector<SourceFile> beside;   // the library beside a folder SOURCE of its stem (ART.DAT beside ART/)
  bool overwrite = false;
};

// The names the parts take: ART.DAT and ART.NAM, or for each of them the
// lower-case ART.dat / ART.nam when that is the file pelnor would find
// (library_files.hpp), so the library replaced is the one found under LIB.
void take_found_names(const OutputName& output, std::vector<LibraryPart>& parts);

struct WriteProblem {
  std::string path;
  std::string why;
};

struct LibraryWrite {
  std::vector<WriteProblem> problems;  // empty: every file is in place
  bool nothing_written = true;         // with problems: every file there is as it was, and nothing new is
  std::string where;                   // else: what is where, file by file
};

// Writes every part into the folder as one result: all files or none.
LibraryWrite write_parts(const OutputName& output, const std::vector<LibraryPart>& parts,
                         const std::vector<MadeGraphic>& graphics, const Guard& guard);

}  // namespace pelnor::make
