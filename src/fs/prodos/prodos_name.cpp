#include "fs/prodos/prodos_name.hpp"

#include "fs/name_number.hpp"
#include "fs/prodos/layout.hpp"
#include "io/shown_text.hpp"

namespace pelnor::disk {

namespace {

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_legal_name(std::string_view name) {
  if (name.empty() || name.size() > kNameMax || !is_letter(name[0])) return false;
  for (const char c : name) {
    if (!is_letter(c) && !is_digit(c) && c != '.') return false;
  }
  return true;
}

LegalParts legal_parts(std::string_view name) {
  std::string mapped;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      mapped += static_cast<char>(c - 'a' + 'A');
    } else if (is_letter(c) || is_digit(c)) {
      mapped += c;
    } else {
      mapped += '.';
    }
  }
  LegalParts parts;
  // Judged before the 'X' and the cut: ".RAG" has no stem, so no extension,
  // and "ABCDEFGHIJKLM.PLACE" none either, though its cut "...M.P" looks so.
  const std::size_t period = mapped.rfind('.');
  const std::size_t tail = period == std::string::npos ? 0 : mapped.size() - period - 1;
  if (period != std::string::npos && period > 0 && tail >= 1 && tail <= kExtensionMax) {
    parts.extension = mapped.substr(period);
    mapped.resize(period);
  }
  if (mapped.empty() || !is_letter(mapped[0])) mapped.insert(mapped.begin(), 'X');
  if (mapped.size() > kNameMax - parts.extension.size()) mapped.resize(kNameMax - parts.extension.size());
  parts.stem = std::move(mapped);
  return parts;
}

std::string legal_name(std::string_view name) {
  const LegalParts parts = legal_parts(name);
  return parts.stem + parts.extension;
}

std::string numbered_name(const LegalParts& parts, unsigned n) {
  // With an extension of at most 4 the stem keeps a character up to n = 99,999,999,
  // far past what a directory can hold; past that the extension would go.
  return with_number(parts.stem, parts.extension, n, kNameMax);
}

std::string printable_name(std::string_view name) { return shown_text(name); }

// A name once taken stays taken, so for each legal name wanted the lowest
// free number only grows: the search goes on from where it last ended, and
// a directory of n files that all want one name costs n steps, not n * n.
// The numbers are kept per stem and extension, not per legal name: ".RAG"
// and "X.RAG" are both "X.RAG", but only the second is numbered "X.2.RAG".
std::string DirectoryNames::claim(std::string_view wanted) {
  const LegalParts parts = legal_parts(wanted);
  std::string name = parts.stem + parts.extension;
  if (taken_.count(name) != 0) {
    unsigned& n = next_number_.try_emplace(parts.stem + '/' + parts.extension, 2).first->second;
    for (;; ++n) {
      name = numbered_name(parts, n);
      if (taken_.count(name) == 0) break;
    }
  }
  taken_.insert(name);
  return name;
}

}  // namespace pelnor::disk
