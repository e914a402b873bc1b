// Adding to a volume by hand, as other ProDOS tools do: blocks taken from
// the lowest free ones the bitmap shows, directory entries put in the first
// free slot (a subdirectory grows by a block chained to its last when all
// are taken), file counts, bitmap and the parent entry's size kept up. A
// test builds its images with it from one this program wrote.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "io/bytes.hpp"
#include "fs/prodos/catalog.hpp"

namespace pelnor::testing {

// Where an entry lies: its directory block and the 1-based entry number there.
struct EntryPlace {
  std::uint16_t block = 0;
  std::uint8_t number = 0;
};

// A forked file's Finder information as its key block holds it: two entries
// of a size byte (18, or 0 for none), a type byte (1, 2) and 16 bytes.
struct KeyBlockFinderInfo {
  std::array<std::uint8_t, 2 * 18> bytes{};
};

class VolumeEditor {
 public:
  explicit VolumeEditor(disk::Bytes volume) : volume_(std::move(volume)) {}

  disk::Bytes& volume() { return volume_; }
  std::uint8_t* block(std::size_t n) { return volume_.data() + n * disk::kBlockSize; }

  // The lowest block the bitmap calls free, now marked used and zeroed.
  std::uint16_t allocate();
  // Marks block `n` free again.
  void release(std::uint16_t n);
  // How many blocks the bitmap calls free.
  std::uint32_t free_blocks();
  // `data` as a seedling, sapling or tree by its size, index blocks just
  // before the data they point at, every block the lowest free.
  disk::FileFork write_fork(const disk::Bytes& data);

  // A new entry in the directory whose key block is `dir_key` (2: the
  // volume directory), the directory's file count raised.
  EntryPlace add_entry(std::uint16_t dir_key, const std::string& name, disk::Storage storage, std::uint8_t type,
                       const disk::FileFork& fork);
  // An ordinary file; gives where its entry went.
  EntryPlace add_file(std::uint16_t dir_key, const std::string& name, const disk::Bytes& data);
  // A forked file: its extended key block, then the data fork's blocks,
  // then the resource fork's.
  EntryPlace add_forked_file(std::uint16_t dir_key, const std::string& name, const disk::Bytes& data,
                             const disk::Bytes& resource, const KeyBlockFinderInfo& finder);
  // An empty subdirectory, its header marked $76 as GS/OS writes it; gives its key block.
  std::uint16_t add_subdirectory(std::uint16_t parent_key, const std::string& name);

  // The entry at `place`.
  std::uint8_t* entry(EntryPlace place);

 private:
  EntryPlace free_slot(std::uint16_t dir_key);
  void grow(std::uint16_t dir_key, std::uint16_t last);

  disk::Bytes volume_;
};

// Fills the extended key block at `key` with the two forks' mini-entries and the Finder information.
void put_extended_key_block(std::uint8_t* key, const disk::FileFork& data, const disk::FileFork& resource,
                            const KeyBlockFinderInfo& finder);

}  // namespace pelnor::testing
