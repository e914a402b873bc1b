#include "fs/dos33/dos33_name.hpp"

#include "fs/name_number.hpp"

namespace pelnor::disk::dos33 {

namespace {

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// $20-$5F less the comma: the characters an Apple II+ shows as typed.
bool is_kept(char c) { return c >= 0x20 && c <= 0x5F && c != ','; }

void drop_trailing_spaces(std::string& name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
}

// "PIC.A" with 2 is "PIC.2.A": the extension is the last '.' and what
// follows, when something comes before it.
std::string numbered(const std::string& base, unsigned n) {
  const std::size_t dot = base.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string_view whole(base);
  return has_extension ? with_number(whole.substr(0, dot), whole.substr(dot), n, kNameMax)
                       : with_number(whole, {}, n, kNameMax);
}

}  // namespace

bool is_legal_name(std::string_view name) {
  if (name.empty() || name.size() > kNameMax || !is_letter(name[0]) || name.back() == ' ') return false;
  for (const char c : name) {
    if (!is_kept(c)) return false;
  }
  return true;
}

std::string legal_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else {
      out += is_kept(c) ? c : '.';
    }
  }
  drop_trailing_spaces(out);
  if (out.empty() || !is_letter(out[0])) out.insert(out.begin(), 'X');
  if (out.size() > kNameMax) out.resize(kNameMax);
  drop_trailing_spaces(out);  // never empties it: the first is a letter
  return out;
}

// A name once taken stays taken, so for each legal name wanted the lowest
// free number only grows: the search goes on from where it last ended.
std::string CatalogNames::claim(std::string_view wanted) {
  const std::string base = legal_name(wanted);
  std::string name = base;
  if (taken_.count(name) != 0) {
    unsigned& n = next_number_.try_emplace(base, 2).first->second;
    for (;; ++n) {
      name = numbered(base, n);
      if (taken_.count(name) == 0) break;
    }
  }
  taken_.insert(name);
  return name;
}

}  // namespace pelnor::disk::dos33
