// Reading a folder's files as a SOURCE, wherever the folder is: on the host,
// or on a disk image (a ProDOS directory, or a DOS 3.3 disk's one catalog).
// The folder's lister says what each file is; the reader it gives reads one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "make/made_graphic.hpp"

namespace pelnor::make {

struct FolderFile {
  std::string name;       // within its folder, compared byte for byte
  std::string shown;      // in messages: the host path, or IMAGE:/PATH
  bool usable = false;    // a file to read: regular on the host, binary and sound on an image
  std::uint64_t size = 0;
  // A binary file's load address (ProDOS aux type, DOS 3.3 BLOAD address);
  // absent on the host, where files have none.
  std::optional<std::uint16_t> address;
  std::uint8_t file_type = 0;  // a ProDOS file's type on an image; 0 elsewhere
  std::size_t index = 0;  // the lister's own number for it
};

// Gives the file's bytes, exactly its `size` of them, or records why not in
// the outcome and gives false.
using ReadFolderFile = std::function<bool(const FolderFile&, std::vector<std::uint8_t>&, SourceOutcome&)>;

// The first sheet's name: a folder holding it is one pelnor wrote.
inline constexpr const char* kFirstSheet = "SET.A";

// Whether the file makes the folder on an image one pelnor wrote, or a part
// of one on a volume of a split set: it is named SET.A, or it is a sheet
// (8192 bytes at $2000) named for another set (SET.B ... SET.9).
bool marks_converted_folder(const FolderFile& file);

// The set (0 for SET.A, in set order) whose sheet a file of this name is;
// none for any other name.
std::optional<std::size_t> sheet_set(const std::string& name);

// Sorts the files by name, the order a host folder's files are taken in.
void sort_by_name(std::vector<FolderFile>& files);
const FolderFile* find_file(const std::vector<FolderFile>& files, const std::string& name);

struct ConvertedReading {
  SourceOutcome outcome;
  std::size_t sheets = 0;
  std::size_t named = 0;  // graphics named from picture copies
};

// A folder pelnor wrote: the graphics of its sheets slot by slot, named
// from its picture copies, each graphic from the first copy in the order of
// `files` that holds it (by name on the host, which keeps no order; in
// catalog order on an image, where pelnor-disk writes each graphic's copy
// after its sheet, slot by slot, so equal graphics get their own names
// back). Sheets are found by name whatever the order. A sheet must be 8192
// bytes, and where files have load addresses, at $2000.
ConvertedReading read_converted_files(const std::vector<FolderFile>& files, const ReadFolderFile& read);

// "2 sheets, 14 graphics (14 named from picture copies)".
std::string converted_text(const ConvertedReading& reading);

GraphicRecord record_of(const std::vector<std::uint8_t>& bytes);

}  // namespace pelnor::make
