// The kinds of file a converted library gives, told apart by name and
// size, for both file systems: each kind has its own type and load address
// on a disk (planner.cpp for ProDOS, the DOS 3.3 writer), and --only picks
// kinds by these words:
//   sheets   SET.x, 8192 bytes: a hi-res page
//   bitmaps  a name ending .RAG or .RAX
//   copies   576 bytes ending FF FF FF FF: a picture copy, the clip art
//   other    anything else
// First match wins, in that order. The bitmaps come before the copy: a
// coded bitmap can be 576 bytes long and end in four FF bytes (its last
// runs blank ink rows), and is no copy. Names are compared without regard
// to case, so a folder's "set.a" is a sheet as its ProDOS name SET.A is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/bytes.hpp"

namespace pelnor::disk {

enum class FileKind : std::uint8_t { sheet, copy, bitmap, other };

inline constexpr std::size_t kSheetSize = 8192;  // one hi-res page
inline constexpr std::size_t kCopySize = 576;    // 572 record bytes + FF FF FF FF

FileKind file_kind(std::string_view name, const Bytes& bytes);

// A picture pelnor-view made beside a converted file (NAME.png, any case):
// a file for the host, which no Apple II program reads. Of kind `other`;
// a folder SOURCE leaves it out unless --only names that kind.
bool is_view_preview(std::string_view name);

// A set of kinds, as --only gives it.
class FileKinds {
 public:
  static FileKinds all() { return FileKinds(0x0F); }
  static FileKinds only(FileKind kind) { return FileKinds(bit(kind)); }
  bool has(FileKind kind) const { return (bits_ & bit(kind)) != 0; }
  bool is_all() const { return bits_ == all().bits_; }
  void add(FileKind kind) { bits_ = static_cast<std::uint8_t>(bits_ | bit(kind)); }
  // "copies", "sheets,bitmaps": the words in kind order.
  std::string words() const;

 private:
  explicit FileKinds(std::uint8_t bits) : bits_(bits) {}
  static std::uint8_t bit(FileKind kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }
  std::uint8_t bits_ = 0;
};

// "sheets,copies,bitmaps,other", any of them, comma-separated. Gives false
// (and `error` why, with the words there are) for anything else.
bool parse_kinds(std::string_view text, FileKinds& kinds, std::string& error);

}  // namespace pelnor::disk
