// A file's blocks by storage type. A seedling's key block is its data; a
// sapling's is an index of up to 256 block numbers (low bytes at 0-255,
// high bytes at 256-511); a tree's is a master index of up to 128 such
// index blocks. A zero pointer is a sparse block that reads as zeros, and so
// is everything past what the storage type holds: ProDOS lets a file's EOF
// be set past its allocation, so a seedling may say 16 MiB. A forked file's
// key block holds a mini-entry for each of its two forks, each one of those
// three kinds.
// The walk claims and checks every block but keeps no list of them: a
// refused file costs nothing beyond its entry, and file_bytes follows the
// same pointers again when the file is read.
#include <string>

#include "io/bytes.hpp"
#include "fs/prodos/volume_walk.hpp"

namespace pelnor::disk {

namespace {

// A file's first refused blocks are named one by one; past these, a
// damaged index block (256 pointers) says how many more in one line.
constexpr std::uint32_t kRefusalsNamed = 8;

// How messages name the blocks of an ordinary file and of each fork.
struct Labels {
  const char* fork;  // "" for an ordinary file
  const char* key;
  const char* master;
  const char* index;
  const char* data;
};
constexpr Labels kFileLabels{"", "key block", "master index block", "index block", "data block"};
constexpr Labels kDataForkLabels{"data fork: ", "data fork key block", "data fork master index block",
                                 "data fork index block", "data fork data block"};
constexpr Labels kResourceForkLabels{"resource fork: ", "resource fork key block", "resource fork master index block",
                                     "resource fork index block", "resource fork data block"};

struct FileRead {
  VolumeWalk& walk;
  CatalogEntry& entry;
  std::uint32_t refused = 0;  // blocks of the entry that could not be claimed

  bool take(std::uint16_t n, const char* what) {
    const bool claimed =
        refused < kRefusalsNamed ? walk.claim(n, entry.path, what) : walk.claim_quietly(n, entry.path);
    if (!claimed) {
      ++refused;
      entry.readable = false;
    }
    return claimed;
  }

  void count_unnamed() const {
    if (refused <= kRefusalsNamed) return;
    walk.damage(entry.path, "and " + std::to_string(refused - kRefusalsNamed) + " more of its blocks are refused");
  }
};

// One seedling, sapling or tree: the entry itself, or one fork of it.
struct ForkRead {
  FileRead& file;
  const Labels& labels;
  std::uint32_t counted = 0;     // index and data blocks found
  std::uint16_t first_data = 0;  // file block 0's pointer: 0 is sparse

  bool take(std::uint16_t n, const char* what) {
    if (!file.take(n, what)) return false;
    ++counted;
    return true;
  }

  // The data pointers of one index block, the first of them file block
  // `first`. Pointers past the EOF are claimed too: their blocks are the file's.
  void read_index(std::uint16_t index_block, std::size_t first) {
    if (!take(index_block, labels.index)) return;
    const std::uint8_t* index = file.walk.block(index_block);
    for (std::size_t i = 0; i < kPointersPerIndex; ++i) {
      const std::uint16_t n = index_pointer(index, i);
      if (n != 0 && !take(n, labels.data)) continue;
      if (first + i == 0) first_data = n;
    }
  }

  void read(const FileFork& fork) {
    switch (fork.storage) {
      case Storage::seedling:
        if (take(fork.key, labels.key)) first_data = fork.key;
        break;
      case Storage::sapling: read_index(fork.key, 0); break;
      default: {
        if (!take(fork.key, labels.master)) break;
        const std::uint8_t* master = file.walk.block(fork.key);
        for (std::size_t i = 0; i < kMasterIndexPointers; ++i) {
          const std::uint16_t n = index_pointer(master, i);
          if (n != 0) read_index(n, i * kPointersPerIndex);
        }
        break;
      }
    }
  }

  // What the fork's own bookkeeping says, once all its blocks were claimed.
  void check(const FileFork& fork) const {
    const std::string& path = file.entry.path;
    if (fork.eof > 0 && first_data == 0) {
      file.walk.inconsistency(path, std::string(labels.fork) + "its first data block is sparse");
    }
    if (counted != fork.blocks_used) {
      file.walk.inconsistency(path, std::string(labels.fork) + "blocks_used says " + std::to_string(fork.blocks_used) +
                                        ", the " + (*labels.fork == 0 ? "file" : "fork") + " has " +
                                        std::to_string(counted));
    }
  }
};

// The mini-entry of one fork; its storage type is the low nibble of its
// first byte, and a byte above $0F (which no tool writes) makes it no fork.
FileFork fork_at(const std::uint8_t* mini) {
  const std::uint8_t storage = mini[extended::kStorage];
  FileFork fork;
  fork.storage = storage <= 0x0F ? static_cast<Storage>(storage) : Storage::deleted;
  fork.key = get16(mini + extended::kKeyPointer);
  fork.blocks_used = get16(mini + extended::kBlocksUsed);
  fork.eof = get24(mini + extended::kEof);
  return fork;
}

bool is_fork_storage(Storage storage) {
  return storage == Storage::seedling || storage == Storage::sapling || storage == Storage::tree;
}

std::string hex_byte(std::uint8_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{'$', kDigits[value >> 4], kDigits[value & 0xF]};
}

// A forked file: its extended key block, then each fork's blocks. A damaged
// fork leaves the whole file out; both are walked, so that every block they
// point at is claimed. Gives the blocks found, the key block included.
std::uint32_t read_forks(FileRead& file) {
  CatalogEntry& entry = file.entry;
  if (!file.take(entry.key, "extended key block")) return 0;
  const std::uint8_t* key = file.walk.block(entry.key);
  entry.data_fork = fork_at(key + extended::kDataFork);
  entry.resource_fork = fork_at(key + extended::kResourceFork);
  entry.eof = entry.data_fork.eof;  // what reading the file gives
  ForkRead data{file, kDataForkLabels};
  ForkRead resource{file, kResourceForkLabels};
  const struct {
    ForkRead& read;
    const FileFork& fork;
    std::uint8_t storage_byte;
  } forks[] = {{data, entry.data_fork, key[extended::kDataFork + extended::kStorage]},
               {resource, entry.resource_fork, key[extended::kResourceFork + extended::kStorage]}};
  for (const auto& f : forks) {
    if (is_fork_storage(f.fork.storage)) {
      f.read.read(f.fork);
      continue;
    }
    file.walk.damage(entry.path, std::string(f.read.labels.fork) + "storage type " + hex_byte(f.storage_byte) +
                                     " is not a seedling, sapling or tree");
    entry.readable = false;
  }
  if (entry.readable) {
    for (const auto& f : forks) f.read.check(f.fork);
  }
  return 1 + data.counted + resource.counted;
}

}  // namespace

bool read_file_blocks(VolumeWalk& walk, CatalogEntry& entry) {
  FileRead file{walk, entry};
  entry.volume_blocks = static_cast<std::uint16_t>(walk.usable_blocks());
  std::uint32_t counted = 0;
  if (entry.is_forked()) {
    counted = read_forks(file);
  } else {
    ForkRead read{file, kFileLabels};
    const FileFork fork = entry.fork(Fork::data);
    read.read(fork);
    counted = read.counted;
    if (entry.readable) read.check(fork);
  }
  file.count_unnamed();
  if (!entry.readable) return counted > 0;
  // A forked file's own count: its key block and both forks' blocks.
  if (entry.is_forked() && counted != entry.blocks_used) {
    walk.inconsistency(entry.path, "blocks_used says " + std::to_string(entry.blocks_used) + ", the file has " +
                                       std::to_string(counted));
  }
  return true;
}

}  // namespace pelnor::disk
