// The names a library's graphics take on an image. The converter names a
// graphic's files after its picture name and keeps one file a name, so of
// graphics whose names meet only the last keeps its files, and a graphic
// without a name gets none. On an image every graphic has files of its own:
//   - a graphic without a usable picture name (no .NAM, a .NAM that ends
//     before it, an empty name, "." or "..") is named for the library and
//     its number: made_picture_name("ART", 17) is "ART.17";
//   - names are handed out in graphic order, the sheets' first. A picture
//     name already taken (by a sheet, or by an earlier graphic's picture
//     copy, .RAG or .RAX), or one ending in .RAG or .RAX (the bitmaps'
//     names), gets ".2", ".3", ..., the lowest free, at its end, cut to
//     keep 15 characters ("MY.CAT" -> "MY.CAT.2");
//   - the .RAG/.RAX stem is the first 11 characters of that name; when
//     either file name is taken it is numbered the same way within 11
//     characters ("ABCDEFGHIJK" -> "ABCDEFGHI.2").
// A graphic whose name nothing took keeps the converter's names.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace pelnor::disk {

inline constexpr std::size_t kPictureNameMax = 15;
inline constexpr std::size_t kStemMax = 11;

// "ART", 17 -> "ART.17": the library's base name in picture-name form
// (letters upper-cased, digits kept, any other character '.'), cut so that
// the whole is at most 11 characters and so its own .RAG/.RAX stem;
// "GRAPHIC" stands for a base name without a letter or digit.
std::string made_picture_name(std::string_view base, std::size_t number);

struct NameClaim {
  std::string name;
  std::string taken;  // empty when the wanted name was free; else why not: "MY.CAT is graphic 1's"
};

class GraphicNames {
 public:
  // A name no graphic may take: `owner` says whose ("a sheet's").
  void reserve(const std::string& name, const std::string& owner);
  NameClaim claim_copy(std::string_view wanted, std::size_t graphic);
  NameClaim claim_stem(std::string_view wanted, std::size_t graphic);

 private:
  bool free(const std::string& name) const { return owners_.find(name) == owners_.end(); }
  std::string owner_of(const std::string& name) const;
  std::map<std::string, std::string> owners_;  // every file name handed out -> whose
};

}  // namespace pelnor::disk
