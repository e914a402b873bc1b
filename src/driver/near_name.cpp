#include "driver/near_name.hpp"

#include <algorithm>

namespace pelnor {

namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return folded(x) == folded(y);
         });
}

// The stem of a data file's name, or false when the name does not end in
// ".DAT" in some case.
bool data_file_stem(std::string_view name, std::string_view& stem) {
  constexpr std::string_view kSuffix = ".DAT";
  if (name.size() < kSuffix.size() || !same_folded(name.substr(name.size() - kSuffix.size()), kSuffix)) return false;
  stem = name.substr(0, name.size() - kSuffix.size());
  return true;
}

std::size_t edits_allowed(std::size_t stem_size) {
  if (stem_size <= 2) return 0;
  return stem_size <= 5 ? 1 : 2;
}

// The edits from a to b, case ignored, where a swap of two neighbours is one
// edit (optimal string alignment). Stems are file names: short.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string nearest_data_file(std::string_view wanted, const std::vector<std::string>& names) {
  std::string_view wanted_stem;
  if (!data_file_stem(wanted, wanted_stem)) return {};
  const std::size_t allowed = edits_allowed(wanted_stem.size());
  const std::string* best = nullptr;
  std::size_t best_distance = allowed + 1;
  for (const std::string& name : names) {
    std::string_view stem;
    if (name == wanted || !data_file_stem(name, stem)) continue;
    // Lengths far apart cannot be near: no table needed.
    const std::size_t gap = stem.size() > wanted_stem.size() ? stem.size() - wanted_stem.size()
                                                             : wanted_stem.size() - stem.size();
    if (gap > allowed) continue;
    const std::size_t distance = edit_distance(wanted_stem, stem);
    if (distance < best_distance || (distance == best_distance && best != nullptr && name < *best)) {
      best = &name;
      best_distance = distance;
    }
  }
  return best == nullptr ? std::string() : *best;
}

}  // namespace pelnor
