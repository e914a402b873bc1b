// make-hostile-images DIR: writes ProDOS images whose entries claim far more
// than the image holds, the worst this program's reader is known to meet,
// for bench/reader_runs.sh to measure its memory and time on:
//   refused-trees-16.po, -140k.po, -800k.po, -32m.po
//       every directory slot a tree of EOF 16 MiB - 1 whose master index
//       block is its own directory's key block, so every one is refused
//       (the 16-block one, 166 trees in 8 KiB, is also a seed of the image
//       reader's fuzz target, whose allocation bound it tests)
//   zero-trees-32m.po
//       as many trees as fit, each a master index of zeros: 16 MiB of holes
//       apiece, and no damage
//   refused-pointers-32m.po
//       trees of 128 index blocks each, every index pointer a block already
//       used: 256 refusals in every block
//   deep-refused-32m.po
//       directories nested 64 deep, all names 15 characters, holding the
//       refused trees: paths of a thousand characters
//   deep-seedlings-32m.po
//       the same nesting, holding one-byte files that are all readable, each
//       with a wrong header pointer: a long path kept for every block
//   one-directory-32m.po
//       a single directory whose chain is the whole volume, of refused trees
//   full-trees-32m.po
//       a tree of 16 MiB - 1 bytes and one filling the rest, every block
//       there: the most --extract writes from a 32 MB image
// Every image's bitmap, file counts and back pointers agree with it, so
// what the reader reports is the claim itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "fs/prodos/layout.hpp"

namespace {

namespace disk = pelnor::disk;
using disk::Bytes;
using disk::kBlockSize;

constexpr std::uint32_t kSubdirectoryBlocks = 4096;  // keeps a directory's EOF and file count in their fields
constexpr std::uint32_t k32m = disk::kMaxBlocks;
constexpr std::uint32_t kIndexBlocksOfTree = disk::kMasterIndexPointers;        // 128
constexpr std::uint32_t kTreeBlocks = 1 + kIndexBlocksOfTree;                    // master and index blocks
constexpr std::uint32_t kFullTreeData = (disk::kMaxEof + kBlockSize - 1) / kBlockSize;  // 32768

class Volume {
 public:
  explicit Volume(std::uint32_t total)
      : total_(total), bytes_(std::size_t{total} * kBlockSize, 0), used_(total, false) {
    next_ = disk::kBitmapStart + disk::bitmap_blocks(total);
    for (std::uint32_t n = 0; n < next_; ++n) used_[n] = true;
  }

  std::uint8_t* block(std::uint32_t n) { return bytes_.data() + std::size_t{n} * kBlockSize; }
  std::uint32_t left() const { return total_ - next_; }
  std::uint16_t allocate() {
    used_[next_] = true;
    return static_cast<std::uint16_t>(next_++);
  }

  // The volume directory's header, then the bitmap from what was allocated.
  const Bytes& finish(const char* name, std::uint16_t file_count) {
    std::uint8_t* h = block(disk::kVolumeDirKey) + disk::kFirstEntry;
    put_name(h, name, disk::Storage::volume_header);
    h[disk::header::kAccess] = disk::kAccessVolume;
    h[disk::header::kEntryLength] = disk::kEntryLength;
    h[disk::header::kEntriesPerBlock] = disk::kEntriesPerBlock;
    disk::put16(h + disk::header::kFileCount, file_count);
    disk::put16(h + disk::header::kBitmapPointer, disk::kBitmapStart);
    disk::put16(h + disk::header::kTotalBlocks, total_);
    for (std::uint32_t n = 0; n < total_; ++n) {
      if (!used_[n]) block(disk::kBitmapStart)[n / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    }
    return bytes_;
  }

  static void put_name(std::uint8_t* e, const std::string& name, disk::Storage storage) {
    e[disk::entry::kStorageAndLength] = static_cast<std::uint8_t>(static_cast<unsigned>(storage) << 4 | name.size());
    std::memcpy(e + disk::entry::kName, name.data(), name.size());
  }

 private:
  std::uint32_t total_;
  Bytes bytes_;
  std::vector<bool> used_;
  std::uint32_t next_;
};

void put_pointer(std::uint8_t* index, std::size_t i, std::uint16_t n) {
  index[i] = static_cast<std::uint8_t>(n);
  index[disk::kPointersPerIndex + i] = static_cast<std::uint8_t>(n >> 8);
}

// A name of `length` characters for number `i`, unique within a directory:
// `first`, then `i` in letters, padded with 'A' in front.
std::string name_for(char first, std::uint32_t i, std::size_t length) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('A' + i % 26));
    i /= 26;
  } while (i != 0);
  return first + std::string(length - 1 - digits.size(), 'A') + digits;
}

// A directory's blocks, chained; entry 0 of the first is the header.
struct Directory {
  std::vector<std::uint16_t> chain;
  std::uint16_t key() const { return chain.front(); }
  std::size_t slots() const { return chain.size() * disk::kEntriesPerBlock - 1; }
  std::uint8_t* entry(Volume& v, std::size_t i) const {  // i from 1
    return v.block(chain[disk::entry_block(i)]) + disk::entry_offset(i);
  }
};

Directory root_directory(Volume& v) {
  Directory d;
  for (std::uint16_t n = 0; n < disk::kVolumeDirBlocks; ++n) d.chain.push_back(disk::kVolumeDirKey + n);
  for (std::size_t b = 0; b < d.chain.size(); ++b) {
    disk::put16(v.block(d.chain[b]), b == 0 ? 0 : d.chain[b - 1]);
    disk::put16(v.block(d.chain[b]) + 2, b + 1 < d.chain.size() ? d.chain[b + 1] : 0);
  }
  return d;
}

void put_entry(std::uint8_t* e, const std::string& name, disk::Storage storage, std::uint16_t key,
               std::uint16_t blocks_used, std::uint32_t eof, std::uint16_t header_pointer) {
  Volume::put_name(e, name, storage);
  e[disk::entry::kFileType] = storage == disk::Storage::subdirectory ? disk::kTypeDirectory : disk::kTypeBinary;
  disk::put16(e + disk::entry::kKeyPointer, key);
  disk::put16(e + disk::entry::kBlocksUsed, blocks_used);
  disk::put24(e + disk::entry::kEof, eof);
  e[disk::entry::kAccess] = disk::kAccessFile;
  disk::put16(e + disk::entry::kHeaderPointer, header_pointer);
}

// A subdirectory of `blocks` blocks as entry `slot` of `parent`, its header
// pointing back; its entries are for the caller to fill, file_count set later.
Directory add_subdirectory(Volume& v, const Directory& parent, std::size_t slot, const std::string& name,
                           std::uint32_t blocks) {
  Directory d;
  for (std::uint32_t b = 0; b < blocks; ++b) d.chain.push_back(v.allocate());
  for (std::size_t b = 0; b < d.chain.size(); ++b) {
    disk::put16(v.block(d.chain[b]), b == 0 ? 0 : d.chain[b - 1]);
    disk::put16(v.block(d.chain[b]) + 2, b + 1 < d.chain.size() ? d.chain[b + 1] : 0);
  }
  put_entry(parent.entry(v, slot), name, disk::Storage::subdirectory, d.key(), static_cast<std::uint16_t>(blocks),
            blocks * static_cast<std::uint32_t>(kBlockSize), parent.key());
  std::uint8_t* h = v.block(d.key()) + disk::kFirstEntry;
  Volume::put_name(h, name, disk::Storage::subdirectory_header);
  h[disk::header::kSubdirMarker] = disk::header::kSubdirMarkerValue;
  h[disk::header::kAccess] = disk::kAccessFile;
  h[disk::header::kEntryLength] = disk::kEntryLength;
  h[disk::header::kEntriesPerBlock] = disk::kEntriesPerBlock;
  disk::put16(h + disk::header::kParentPointer, parent.chain[disk::entry_block(slot)]);
  h[disk::header::kParentEntry] = static_cast<std::uint8_t>(slot % disk::kEntriesPerBlock + 1);
  h[disk::header::kParentEntryLength] = disk::kEntryLength;
  return d;
}

void set_file_count(Volume& v, const Directory& d, std::size_t count) {
  disk::put16(v.block(d.key()) + disk::kFirstEntry + disk::header::kFileCount, static_cast<std::uint32_t>(count));
}

// Fills every free slot of `d` from `first` with trees whose master index is
// the directory's own key block, already used; gives the slots filled.
std::size_t fill_with_refused_trees(Volume& v, const Directory& d, std::size_t first, std::size_t name_length) {
  for (std::size_t i = first; i <= d.slots(); ++i) {
    put_entry(d.entry(v, i), name_for('F', static_cast<std::uint32_t>(i), name_length), disk::Storage::tree,
              d.key(), 1, disk::kMaxEof, d.key());
  }
  return d.slots() - first + 1;
}

// Subdirectories of `parent` from `slot` over the rest of the volume, each
// filled with refused trees; gives how many were made.
std::size_t refused_subdirectories(Volume& v, const Directory& parent, std::size_t slot, std::size_t name_length) {
  std::size_t made = 0;
  for (; v.left() > 0 && slot + made <= parent.slots(); ++made) {
    const std::uint32_t blocks = std::min(kSubdirectoryBlocks, v.left());
    const Directory sub =
        add_subdirectory(v, parent, slot + made, name_for('S', static_cast<std::uint32_t>(made), name_length), blocks);
    set_file_count(v, sub, fill_with_refused_trees(v, sub, 1, name_length));
  }
  return made;
}

Bytes refused_trees(std::uint32_t total) {
  Volume v(total);
  const Directory root = root_directory(v);
  const std::size_t subs = refused_subdirectories(v, root, 1, disk::kNameMax);
  fill_with_refused_trees(v, root, subs + 1, disk::kNameMax);
  return v.finish("REFUSED", static_cast<std::uint16_t>(root.slots()));
}

// Directories nested 63 deep from the root, one block each; gives the deepest.
Directory nest(Volume& v) {
  constexpr int kNesting = 63;  // the folders below it are the 64th level, the deepest read
  Directory parent = root_directory(v);
  for (int level = 0; level < kNesting; ++level) {
    const Directory sub =
        add_subdirectory(v, parent, 1, name_for('D', static_cast<std::uint32_t>(level), disk::kNameMax), 1);
    set_file_count(v, parent, 1);
    parent = sub;
  }
  return parent;
}

Bytes deep_refused() {
  Volume v(k32m);
  const Directory deepest = nest(v);
  set_file_count(v, deepest, refused_subdirectories(v, deepest, 1, disk::kNameMax));
  return v.finish("DEEP", 1);
}

Bytes deep_seedlings() {
  Volume v(k32m);
  const Directory deepest = nest(v);
  std::size_t made = 0;
  // c directory blocks hold 13c - 1 entries, each with its one block.
  const auto chain_for = [&v] {
    return std::min<std::uint32_t>(kSubdirectoryBlocks / 8, (v.left() + 1) / (disk::kEntriesPerBlock + 1));
  };
  for (; chain_for() > 0 && made < deepest.slots(); ++made) {
    const std::uint32_t chain = chain_for();
    const Directory sub = add_subdirectory(v, deepest, made + 1,
                                           name_for('S', static_cast<std::uint32_t>(made), disk::kNameMax), chain);
    std::size_t files = 0;
    for (; files < sub.slots() && v.left() > 0; ++files) {
      const std::uint16_t n = v.allocate();
      v.block(n)[0] = 0x42;
      put_entry(sub.entry(v, files + 1), name_for('F', static_cast<std::uint32_t>(files), disk::kNameMax),
                disk::Storage::seedling, n, 1, 1, deepest.key());  // the header pointer names the wrong directory
    }
    set_file_count(v, sub, files);
  }
  set_file_count(v, deepest, made);
  return v.finish("SEEDLINGS", 1);
}

Bytes one_directory() {
  Volume v(k32m);
  const Directory root = root_directory(v);
  const Directory sub = add_subdirectory(v, root, 1, name_for('S', 0, disk::kNameMax), v.left());
  set_file_count(v, sub, fill_with_refused_trees(v, sub, 1, disk::kNameMax));
  return v.finish("ONE", 1);
}

Bytes zero_trees() {
  Volume v(k32m);
  const Directory root = root_directory(v);
  // c directory blocks hold 13c - 1 entries, each with its one block.
  const std::uint32_t chain = (v.left() + 1) / (disk::kEntriesPerBlock + 1);
  const Directory sub = add_subdirectory(v, root, 1, "ZERO", chain);
  const std::size_t files = std::min<std::size_t>(sub.slots(), v.left());
  for (std::size_t i = 1; i <= files; ++i) {
    put_entry(sub.entry(v, i), name_for('Z', static_cast<std::uint32_t>(i), disk::kNameMax), disk::Storage::tree,
              v.allocate(), 1, disk::kMaxEof, sub.key());
  }
  set_file_count(v, sub, files);
  return v.finish("ZERO", 1);
}

Bytes refused_pointers() {
  Volume v(k32m);
  const Directory root = root_directory(v);
  const std::uint32_t trees = (v.left() - 1) / kTreeBlocks;
  const std::uint32_t chain = static_cast<std::uint32_t>(trees / disk::kEntriesPerBlock + 1);
  const Directory sub = add_subdirectory(v, root, 1, "POINTERS", chain);
  std::size_t made = 0;
  for (; made < sub.slots() && v.left() >= kTreeBlocks; ++made) {
    const std::uint16_t master = v.allocate();
    for (std::size_t i = 0; i < kIndexBlocksOfTree; ++i) {
      const std::uint16_t index = v.allocate();
      put_pointer(v.block(master), i, index);
      for (std::size_t p = 0; p < disk::kPointersPerIndex; ++p) put_pointer(v.block(index), p, sub.key());
    }
    put_entry(sub.entry(v, made + 1), name_for('P', static_cast<std::uint32_t>(made), disk::kNameMax),
              disk::Storage::tree, master, kTreeBlocks, disk::kMaxEof, sub.key());
  }
  set_file_count(v, sub, made);
  return v.finish("POINTERS", 1);
}

// A tree of `data` data blocks filled with its block numbers' low bytes;
// gives its master index block.
std::uint16_t full_tree(Volume& v, std::uint32_t data, std::uint16_t& blocks_used) {
  const std::uint16_t master = v.allocate();
  blocks_used = 1;
  for (std::uint32_t first = 0; first < data; first += disk::kPointersPerIndex) {
    const std::uint16_t index = v.allocate();
    put_pointer(v.block(master), first / disk::kPointersPerIndex, index);
    ++blocks_used;
    for (std::uint32_t i = 0; i < disk::kPointersPerIndex && first + i < data; ++i) {
      const std::uint16_t n = v.allocate();
      std::memset(v.block(n), n & 0xFF, kBlockSize);
      put_pointer(v.block(index), i, n);
      ++blocks_used;
    }
  }
  return master;
}

Bytes full_trees() {
  Volume v(k32m);
  const Directory root = root_directory(v);
  const Directory sub = add_subdirectory(v, root, 1, "FULL", 1);
  std::uint16_t used = 0;
  const std::uint16_t first = full_tree(v, kFullTreeData, used);
  put_entry(sub.entry(v, 1), "BIG", disk::Storage::tree, first, used, disk::kMaxEof, sub.key());
  // What is left: d data blocks need ceil(d / 256) index blocks and a master.
  const std::uint32_t left = v.left() - 1;
  const std::uint32_t data = left - (left + disk::kPointersPerIndex) / (disk::kPointersPerIndex + 1);
  const std::uint16_t second = full_tree(v, data, used);
  put_entry(sub.entry(v, 2), "REST", disk::Storage::tree, second, used, data * static_cast<std::uint32_t>(kBlockSize),
            sub.key());
  set_file_count(v, sub, 2);
  return v.finish("FULL", 1);
}

bool write(const std::string& path, const Bytes& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-hostile-images DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    Bytes (*make)();
  } images[] = {
      {"refused-trees-16.po", [] { return refused_trees(16); }},
      {"refused-trees-140k.po", [] { return refused_trees(disk::kFloppy525Blocks); }},
      {"refused-trees-800k.po", [] { return refused_trees(disk::kFloppy35Blocks); }},
      {"refused-trees-32m.po", [] { return refused_trees(k32m); }},
      {"zero-trees-32m.po", zero_trees},
      {"refused-pointers-32m.po", refused_pointers},
      {"deep-refused-32m.po", deep_refused},
      {"deep-seedlings-32m.po", deep_seedlings},
      {"one-directory-32m.po", one_directory},
      {"full-trees-32m.po", full_trees},
  };
  for (const auto& image : images) {
    if (!write(dir + "/" + image.name, image.make())) {
      std::fprintf(stderr, "make-hostile-images: cannot write %s/%s\n", dir.c_str(), image.name);
      return 1;
    }
  }
  return 0;
}
