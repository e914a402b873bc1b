/*
 * Sorts a file into one of four kinds by its upper-cased name and its bytes, trying the tests in a
 * fixed order. It also turns a set of kinds into words and parses such words back. The kWords
 * table serves both directions, so the words and their order are kept in one place.
 */
#include "disk/file_kind.hpp"

#include <algorithm>
#include <array>

namespace pelnor::disk {

namespace {

struct KindWord {
  FileKind kind;
  std::string_view word;
};

// The order here is the order words() prints. These four strings are the only words parse_kinds
// accepts, and it matches them exactly, so "Sheets" or " sheets" is refused.
constexpr std::array<KindWord, 4> kWords{{
    {FileKind::sheet, "sheets"},
    {FileKind::copy, "copies"},
    {FileKind::bitmap, "bitmaps"},
    {FileKind::other, "other"},
}};

// Only ASCII a to z change, so no locale affects the result.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

bool ends_with(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

bool is_sheet(std::string_view name, const Bytes& bytes) {
  // Exactly one character must follow "SET.": "SET.A" passes, "SET.AB" does not.
  return bytes.size() == kSheetSize && name.size() == 5 && name.substr(0, 4) == "SET.";
}

bool is_bitmap(std::string_view name) { return ends_with(name, ".RAG") || ends_with(name, ".RAX"); }

bool is_picture_copy(const Bytes& bytes) {
  // The size test comes first, so end() - 4 is always inside the bytes.
  return bytes.size() == kCopySize && std::all_of(bytes.end() - 4, bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

}  // namespace

FileKind file_kind(std::string_view name, const Bytes& bytes) {
  // is_sheet and is_bitmap compare with upper-case literals, so the name is upper-cased once here.
  const std::string upper_name = upper(name);
  if (is_sheet(upper_name, bytes)) return FileKind::sheet;
  if (is_bitmap(upper_name)) return FileKind::bitmap;
  if (is_picture_copy(bytes)) return FileKind::copy;
  return FileKind::other;
}

bool is_view_preview(std::string_view name) { return ends_with(upper(name), ".PNG"); }

// Kinds are joined by commas with no trailing comma; an empty set gives "".
std::string FileKinds::words() const {
  std::string out;
  for (const KindWord& w : kWords) {
    if (!has(w.kind)) continue;
    if (!out.empty()) out += ',';
    out += w.word;
  }
  return out;
}

bool parse_kinds(std::string_view text, FileKinds& kinds, std::string& error) {
  // The first word replaces the all-kinds start, so only named kinds remain. A repeated word just
  // sets its bit again.
  FileKinds chosen = FileKinds::all();
  bool first = true;
  std::size_t start = 0;
  while (true) {
    // find gives npos when no comma is left, and min turns that into the end. With "sheets,copies"
    // the first word is "sheets", start moves to 7, and "copies" runs to 13, the end.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    // Empty text, a leading comma or a trailing comma each yield an empty word, which is refused.
    const std::string_view word = text.substr(start, comma - start);
    const auto known = std::find_if(kWords.begin(), kWords.end(), [word](const KindWord& w) { return w.word == word; });
    if (known == kWords.end()) {
      error = "--only " + std::string(text) + ": " +
              (word.empty() ? std::string("an empty kind") : std::string("'").append(word).append("' is no kind")) +
              "; the kinds are sheets, copies, bitmaps and other, comma-separated";
      return false;
    }
    if (first) chosen = FileKinds::only(known->kind);
    chosen.add(known->kind);
    first = false;
    if (comma == text.size()) break;
    start = comma + 1;
  }
  // `kinds` is written only on success; on failure it keeps what it held.
  kinds = chosen;
  return true;
}

}  // namespace pelnor::disk
