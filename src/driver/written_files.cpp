#include "driver/written_files.hpp"

#include <algorithm>

namespace pelnor {

namespace {

FileName file_name_of(std::string_view name) {
  FileName held{};
  std::copy_n(name.begin(), std::min(name.size(), kFileNameMax), held.begin());
  return held;
}

}  // namespace

void note_written(WrittenFiles& files, std::string_view name, const FileOwner& owner) {
  if (name.empty()) return;
  const FileName held = file_name_of(name);
  // At most a few hundred names: a plain search costs less than any index.
  for (std::size_t i = 0; i < files.count; ++i) {
    if (files.names[i] != held) continue;
    if (files.replaced_count < files.replaced.size()) files.replaced[files.replaced_count++] = {held, files.owners[i], owner};
    files.owners[i] = owner;
    return;
  }
  if (files.count == files.names.size()) return;  // never: a run writes no more files than this
  files.names[files.count] = held;
  files.owners[files.count] = owner;
  ++files.count;
}

}  // namespace pelnor
