// A name taken twice in one directory or catalog is told apart by a number:
// ".n" goes between its stem and its extension, the stem cut to leave room
// (a ProDOS "X1234567890.RAG" with 2 is "X12345678.2.RAG", a DOS 3.3
// "PIC.A" is "PIC.2.A"); with no extension, or one that would leave no room
// for a character of stem, ".n" goes at the end of the whole name, cut to
// leave room ("ART" -> "ART.2"). What the extension is, each file system's
// naming rule says (prodos_name.hpp, dos33_name.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelnor::disk {

// `extension` with its '.', or empty; `longest` the names' limit (15, 30).
std::string with_number(std::string_view stem, std::string_view extension, unsigned n, std::size_t longest);

}  // namespace pelnor::disk
