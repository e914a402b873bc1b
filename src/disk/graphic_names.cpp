/*
 * Chooses names for files made from graphics. A map records each claimed name and its owner, so
 * later claims avoid it and clashes can be explained. made_picture_name builds a name from a base.
 * claim_copy and claim_stem try the wanted name, then numbered forms from 2 upward, until one is
 * free. Each records why the wanted name was refused. reserve enters names that others own before
 * any claims are made.
 */
#include "disk/graphic_names.hpp"

#include <algorithm>

#include "fs/name_number.hpp"

namespace pelnor::disk {

namespace {

bool ends_in_bitmap_extension(std::string_view name) { return name.ends_with(".RAG") || name.ends_with(".RAX"); }

// Gives owner text such as "graphic 7's" for messages of the form "NAME is graphic 7's".
std::string graphics(std::size_t graphic) { return "graphic " + std::to_string(graphic) + "'s"; }

}  // namespace

std::string made_picture_name(std::string_view base, std::size_t number) {
  const std::string ending = std::string(".").append(std::to_string(number));
  std::string stem;
  bool has_letter_or_digit = false;
  // Lower-case letters fold to upper case, letters and digits stay, and any other byte becomes
  // '.'. For example, base "my art" with number 3 gives "MY.ART.3".
  for (const char c : base) {
    if (c >= 'a' && c <= 'z') {
      stem += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      stem += c;
    } else {
      stem += '.';
      continue;
    }
    has_letter_or_digit = true;
  }
  // A base without any letter or digit, such as "--", gives the stem "GRAPHIC".
  if (!has_letter_or_digit) stem = "GRAPHIC";
  // The stem is cut so that stem plus ending fits kStemMax characters.
  stem.resize(std::min(stem.size(), kStemMax - ending.size()));
  return stem + ending;
}

// emplace leaves an existing owner in place.
void GraphicNames::reserve(const std::string& name, const std::string& owner) { owners_.emplace(name, owner); }

std::string GraphicNames::owner_of(const std::string& name) const {
  const auto found = owners_.find(name);
  return found == owners_.end() ? std::string() : found->second;
}

NameClaim GraphicNames::claim_copy(std::string_view wanted, std::size_t graphic) {
  NameClaim claim{std::string(wanted), {}};
  // Names ending .RAG or .RAX are kept for bitmaps, so a copy is refused such a name even when it
  // is free.
  if (ends_in_bitmap_extension(wanted)) {
    claim.taken = claim.name + " would be taken for a bitmap";
  } else if (!free(claim.name)) {
    claim.taken = claim.name + " is " + owner_of(claim.name);
  } else {
    owners_.emplace(claim.name, graphics(graphic));
    return claim;
  }
  // The loop ends only at a free numbered name, starting with 2.
  for (unsigned n = 2;; ++n) {
    std::string name = with_number(wanted, {}, n, kPictureNameMax);
    if (!free(name)) continue;
    claim.name = name;
    owners_.emplace(std::move(name), graphics(graphic));
    return claim;
  }
}

NameClaim GraphicNames::claim_stem(std::string_view wanted, std::size_t graphic) {
  const std::string cut(wanted.substr(0, kStemMax));
  NameClaim claim{cut, {}};
  for (unsigned n = 2;; ++n) {
    const std::string rag = claim.name + ".RAG";
    const std::string rax = claim.name + ".RAX";
    if (free(rag) && free(rax)) break;
    // Only the first clash is recorded. It names .RAG when .RAG is taken, and .RAX otherwise.
    if (claim.taken.empty()) claim.taken = (free(rag) ? rax : rag) + " is " + owner_of(free(rag) ? rax : rag);
    // Each try numbers the cut name afresh, never the previous try.
    claim.name = with_number(cut, {}, n, kStemMax);
  }
  // Both names are claimed together, so a stem's .RAG and .RAX always share an owner.
  owners_.emplace(claim.name + ".RAG", graphics(graphic));
  owners_.emplace(claim.name + ".RAX", graphics(graphic));
  return claim;
}

}  // namespace pelnor::disk
