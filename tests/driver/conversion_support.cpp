/*
 * Builds the outputs a conversion run must leave, keyed by file name, and the console lines it
 * must print, so tests can compare a run's folder and output with a model. Sheets are cut from the
 * graphics list one set at a time, and each named graphic adds its three picture files.
 */
#include "driver/conversion_support.hpp"

#include <algorithm>

namespace pelnor::testing {

Tree model_sheets(const std::vector<Bytes>& graphics) {
  Tree tree;
  std::size_t next = 0;
  for (const char letter : kSetLetters) {
    if (next >= graphics.size()) break;
    const std::size_t size = static_cast<std::size_t>(model_set_size(letter));
    // Each letter takes its model set size from where the last set stopped, and min lets the final
    // set be partial. For example, with 10 graphics and a first set of nine, the second set gets
    // one graphic.
    const std::size_t end = std::min(graphics.size(), next + size);
    tree[std::string("SET.") + letter] =
        model_sheet(std::vector<Bytes>(graphics.begin() + static_cast<long>(next),
                                       graphics.begin() + static_cast<long>(end)));
    next = end;
  }
  return tree;
}

void add_picture_files(Tree& tree, const std::string& picture_name, const Bytes& graphic) {
  // Names longer than 11 characters are cut. LONGNAMEISHA and LONGNAMEISHB therefore share .RAG
  // and .RAX keys, and the later call wins.
  const std::string stem = picture_name.substr(0, 11);
  tree[picture_name] = concat({graphic, Bytes(4, 0xFF)});
  tree[stem + ".RAG"] = model_bitmap(graphic);
  tree[stem + ".RAX"] = model_compressed(graphic);
}

std::string closing(int images) { return "Done! " + std::to_string(images) + " images created.\n"; }

std::string closing(int images, int pictures) {
  return "Done! " + std::to_string(images) + " images created. " + std::to_string(pictures) +
         " quillet created.\n";
}

std::string directory_line(const std::string& directory) {
  return "Images will be created in directory: " + directory + "\n";
}

// Records are concatenated in list order, and an empty list gives no bytes.
Bytes name_file(const std::vector<std::string>& names) {
  Bytes all;
  for (const std::string& name : names) {
    const Bytes record = name_record(name);
    all.insert(all.end(), record.begin(), record.end());
  }
  return all;
}

}  // namespace pelnor::testing
