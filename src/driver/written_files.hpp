// The files one run wrote, and which of them a later file of the run
// replaced. A library's names are free text, and the converter's file names
// are the format's (15 characters of A-Z, 0-9 and '.', a stem of 11), so two
// graphics can meet in one name: "my cat" and "MY CAT" are both MY.CAT, and
// every name that begins CATERPILLAR shares CATERPILLAR.RAG. The format
// keeps the later file; the run keeps this log so that it can say which
// graphics lost a file, not leave the user to find out on the Apple II.
//
// The log is fixed in size, one entry per file a run can write (three per
// graphic, one sheet per set), so nothing is allocated per graphic.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/set_letters.hpp"
#include "io/file_name.hpp"

namespace pelnor {

enum class WrittenKind : std::uint8_t { sheet, copy, bitmap, compressed };

// Who wrote a file: a graphic (numbered from 1 in the data file) or the
// sheet of a set (graphic 0, and its set letter).
struct FileOwner {
  WrittenKind kind = WrittenKind::sheet;
  std::int16_t graphic = 0;
  char set_letter = 0;
};

struct Replacement {
  FileName name{};
  FileOwner lost;  // whose file was replaced
  FileOwner by;    // who wrote the file that replaced it
};

inline constexpr int kSetsPerRun = 33;
inline constexpr std::size_t kMostFilesPerRun = kGraphicsPerRun * 3 + kSetsPerRun;

struct WrittenFiles {
  std::array<FileName, kMostFilesPerRun> names{};
  std::array<FileOwner, kMostFilesPerRun> owners{};
  std::size_t count = 0;
  // Each file written over another of this run, in the order it happened.
  std::array<Replacement, kMostFilesPerRun> replaced{};
  std::size_t replaced_count = 0;
};

// Notes that `owner` wrote the file `name` whole; when an earlier file of
// the run had the name, that file is noted as replaced.
void note_written(WrittenFiles& files, std::string_view name, const FileOwner& owner);

}  // namespace pelnor
