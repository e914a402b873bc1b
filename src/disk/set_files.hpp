// A set's files as the converter makes them, made here one by one: the
// sheet of a set's graphics, a graphic's picture copy, .RAG and .RAX under
// any names (the converter's own writers make the bytes, into memory), and
// the graphics a sheet holds read back. Sets are counted in set order
// (driver/set_letters.hpp): 0 is SET.A, 32 is SET.9.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/bytes.hpp"
#include "library/records.hpp"

namespace pelnor::disk {

struct SetPlace {
  char letter;        // 'A'..'Y' without 'I' and 'O', then '0'..'9'
  std::size_t size;   // 9, or 6 for X and Y
  std::size_t first;  // the library number of its first graphic: 1 for A, 10 for B
};

// Every set, in set order.
const std::vector<SetPlace>& set_places();

// "SET.A" -> 0, "set.b" -> 1, "SET.9" -> 32; no set for any other name.
std::optional<std::size_t> set_of_sheet_name(std::string_view name);
std::string sheet_name(std::size_t set);

// The sheet of up to nine (six) graphics: exactly the converter's bytes.
Bytes sheet_of(const std::vector<GraphicRecord>& graphics);

// The graphic in slot `slot` of a sheet of 8192 bytes; ink is where the
// slot is dark, so an empty slot reads as a graphic all ink.
GraphicRecord graphic_in_slot(const Bytes& sheet, std::size_t slot);
bool is_all_ink(const GraphicRecord& record);

// A graphic's three files: the picture copy under `copy_name`, then
// stem.RAG and stem.RAX (`stem` at most 11 characters).
struct NamedBytes {
  std::string name;
  Bytes bytes;
};
std::vector<NamedBytes> graphic_files(const GraphicRecord& record, const std::string& copy_name,
                                      const std::string& stem);

}  // namespace pelnor::disk
