// DOS 3.3 file names: 1 to 30 characters, a letter first, no comma (DOS's
// command separator) and no control characters, stored with bit 7 set and
// padded with spaces. Any host or ProDOS-style name is made legal by one
// rule, and names that then meet in one catalog are told apart by a number.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace pelnor::disk::dos33 {

inline constexpr std::size_t kNameMax = 30;

// Legal as this program writes names: 1-30 characters from $20-$5F (what an
// Apple II+ can show: upper case, digits, space and punctuation) but no
// comma, the first a letter A-Z, the last not a space (trailing spaces are
// the padding and would be lost).
bool is_legal_name(std::string_view name);

// The rule: letters a-z upper-cased; the other characters of $20-$5F kept,
// but for the comma; every other byte (control characters, the comma,
// $60 and $7B-$FF, so also each byte of a UTF-8 character) becomes '.';
// trailing spaces dropped; an 'X' put in front when the first is not a
// letter (an empty name becomes "X"); the result cut to 30 characters and
// any spaces the cut left at its end dropped.
std::string legal_name(std::string_view name);

// Hands out the names of one catalog. The first file to want a name gets
// it; a later one gets ".2", ".3", ... (the lowest number free at that
// point) before its extension, the last '.' and what follows it, or at its
// end when it has none, with the rest cut short to leave room:
// "PIC.A" then "PIC.2.A", "ART" then "ART.2".
class CatalogNames {
 public:
  std::string claim(std::string_view wanted);

 private:
  std::set<std::string> taken_;
  std::map<std::string, unsigned> next_number_;  // per legal name: the lowest number that may be free
};

}  // namespace pelnor::disk::dos33
