#include "disk/opened_image.hpp"

#include <utility>

#include "disk/host_read.hpp"

namespace pelnor::disk {

OpenedImage open_image(const std::string& path, Console& console) {
  OpenedImage opened;
  HostRead read = read_regular_file(path, kLargestImageFile, "the largest image");
  if (!read.problem.empty()) {
    console.fail(path, read.problem);
    return opened;
  }
  opened.file = std::move(read.bytes);
  const BlockSpan span = locate_blocks(opened.file);
  if (span.length == 0 && !span.problem.empty()) {
    console.fail(path, span.problem);
    return opened;
  }
  opened.blocks = opened.file.data() + span.offset;
  opened.catalog = read_catalog(opened.blocks, span.length / kBlockSize);
  if (!span.problem.empty()) opened.catalog.problems.insert(opened.catalog.problems.begin(), {false, span.problem});
  opened.readable = opened.catalog.found;
  return opened;
}

std::size_t report_problems(const std::string& path, const Catalog& catalog, bool damage_only, Console& console) {
  std::size_t count = 0;
  for (const Problem& problem : catalog.problems) {
    if (damage_only && !problem.damage) continue;
    console.fail(path, problem.text);
    ++count;
  }
  return count;
}

}  // namespace pelnor::disk
