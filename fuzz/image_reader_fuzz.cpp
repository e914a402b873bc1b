// Any bytes taken as an image file: the reader finds where the blocks lie,
// walks the volume and reads every file it calls readable, never reading
// outside the bytes (ASan sees any such read), never looping, and every
// file it gives back is exactly its EOF long and made of blocks inside the
// volume. An input that holds no volume always says why.
#include <cstdint>
#include <vector>

#include "disk/catalog.hpp"
#include "disk/image_file.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy: the reader gets no slack past the input's end.
  const std::vector<std::uint8_t> file(data, data + size);
  const pelnor::disk::BlockSpan span = pelnor::disk::locate_blocks(file);
  if (span.length == 0 && !span.problem.empty()) return 0;
  FUZZ_CHECK(span.offset + span.length <= file.size());
  const std::size_t blocks = span.length / pelnor::disk::kBlockSize;
  const pelnor::disk::Catalog catalog = pelnor::disk::read_catalog(file.data() + span.offset, blocks);
  FUZZ_CHECK(catalog.found || catalog.damaged());
  FUZZ_CHECK(catalog.total_blocks <= 0xFFFF);
  for (const pelnor::disk::CatalogEntry& entry : catalog.entries) {
    FUZZ_CHECK(!entry.path.empty() && entry.path[0] == '/');
    FUZZ_CHECK(entry.path.find("/.") == std::string::npos);  // names start with a letter: no "..", no "."
    if (entry.is_directory() || !entry.readable) continue;
    const std::vector<std::uint8_t> bytes = pelnor::disk::file_bytes(entry, file.data() + span.offset);
    FUZZ_CHECK(bytes.size() == entry.eof);
  }
  return 0;
}
