// ProDOS names: 1 to 15 characters, the first a letter A-Z, the others
// letters, digits or '.', stored in upper case. Any host or converter name is
// made legal by one rule that keeps its extension, and names that then meet
// in one directory are told apart by a number before that extension.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace pelnor::disk {

bool is_legal_name(std::string_view name);

// The longest extension kept: "TXT", "RAG", "PICT".
inline constexpr std::size_t kExtensionMax = 4;

// A legal name in two parts: `stem` + `extension` is at most 15 characters.
struct LegalParts {
  std::string stem;       // "X1234567890"
  std::string extension;  // ".RAG" with its period, or "" for a name without one
};

// The rule: letters upper-cased, digits kept, every other byte becomes '.'.
// The extension is the part after the last '.' when it is 1-4 characters and
// something comes before that '.' ("A.TXT" has one; ".RAG", "A." and
// "A.PLACE" none). The stem is the rest: an 'X' goes in front when it does
// not start with a letter, then it is cut so that stem and extension make at
// most 15. An empty name becomes "X".
LegalParts legal_parts(std::string_view name);
std::string legal_name(std::string_view name);  // stem + extension

// The n-th name (n >= 2) for `parts` once its own is taken: ".n" between the
// stem and the extension, the stem cut to leave room ("X1234567890.RAG",
// 2 -> "X12345678.2.RAG"); without an extension ".n" at the end, the name
// cut to leave room ("ART" -> "ART.2").
std::string numbered_name(const LegalParts& parts, unsigned n);

// A name read from an image, fit to print: every byte outside 0x20-0x7E
// becomes "\xNN" (upper-case hex).
std::string printable_name(std::string_view name);

// Hands out the names of one directory. The first file to want a name gets
// it; a later one gets numbered_name() with 2, 3, ..., the lowest number
// whose name is free at that point.
class DirectoryNames {
 public:
  std::string claim(std::string_view wanted);

 private:
  std::set<std::string> taken_;
  std::map<std::string, unsigned> next_number_;  // per "STEM/.EXT": the lowest number that may be free
};

}  // namespace pelnor::disk
