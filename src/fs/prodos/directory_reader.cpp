// Directories: a chain of blocks from the key block, each holding the
// previous and next block numbers and then 13 entries; entry 1 of the key
// block is the directory's header. A subdirectory's header points back at
// the entry that names it (parent block and 1-based entry number), and every
// entry points back at its directory's key block.
#include <string>
#include <string_view>
#include <unordered_set>

#include "io/bytes.hpp"
#include "fs/prodos/prodos_name.hpp"
#include "fs/prodos/volume_walk.hpp"

namespace pelnor::disk {

namespace {

constexpr int kMaxDepth = 64;  // far beyond what a 64-character ProDOS path can reach

std::string hex(unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// The name as the entry holds it, a view of the image's bytes.
std::string_view stored_name(const std::uint8_t* e) {
  const std::size_t length = e[entry::kStorageAndLength] & 0x0F;
  return std::string_view(reinterpret_cast<const char*>(e + entry::kName), length);
}

// Where the entry naming a subdirectory lies, for the header's back pointers.
struct Parent {
  std::uint16_t block = 0;
  std::uint8_t entry_number = 0;  // 1-based in its block
  std::size_t catalog_index = 0;
};

// Its path and label are views of its catalog entry's path (or of literals
// for the volume directory), which stays in place while the walk goes on.
struct Directory {
  std::uint16_t key = 0;
  std::string_view path;   // "" for the volume directory
  std::string_view label;  // how messages name it
  int depth = 0;
  const Parent* parent = nullptr;  // none for the volume directory
  std::vector<std::uint16_t> chain;
};

void walk_directory(VolumeWalk& walk, Directory& dir);

// Follows the chain from the key block, claiming each block. A next pointer
// of 0 ends the chain; a key of 0 is claimed like any other block (and found
// to be a boot block), so a subdirectory cannot vanish without a word.
void follow_chain(VolumeWalk& walk, Directory& dir) {
  std::uint16_t previous = 0;
  std::uint16_t n = dir.key;
  do {
    // The directory owns only its chain's blocks so far: one it owns already is a loop.
    if (walk.owned_by(n, dir.label)) {
      walk.damage(dir.label, "directory chain loops back to block " + std::to_string(n));
      return;
    }
    if (!walk.claim(n, dir.label, "directory block")) return;
    dir.chain.push_back(n);
    const std::uint8_t* block = walk.block(n);
    if (get16(block) != previous) {
      walk.inconsistency(dir.label, "block " + std::to_string(n) + " says block " + std::to_string(get16(block)) +
                                        " comes before it, not " + std::to_string(previous));
    }
    previous = n;
    n = get16(block + 2);
  } while (n != 0);
}

bool check_entry_geometry(VolumeWalk& walk, const Directory& dir, const std::uint8_t* h) {
  if (h[header::kEntryLength] == kEntryLength && h[header::kEntriesPerBlock] == kEntriesPerBlock) return true;
  walk.damage(dir.label, "header gives entries of " + hex(h[header::kEntryLength], 2) + " bytes, " +
                             std::to_string(h[header::kEntriesPerBlock]) + " a block; ProDOS has $27 and 13");
  return false;
}

// The back pointers of a subdirectory's header and the entry naming it.
void check_subdirectory_header(VolumeWalk& walk, const Directory& dir, const std::uint8_t* h) {
  const Parent& parent = *dir.parent;
  CatalogEntry& named = walk.catalog().entries[parent.catalog_index];
  const std::string_view name = stored_name(h);
  if (name != std::string_view(named.path).substr(named.path.rfind('/') + 1)) {
    walk.inconsistency(dir.label, "its header names it " + printable_name(name));
  }
  const std::uint8_t marker = h[header::kSubdirMarker];
  if (marker != header::kSubdirMarkerValue && marker != header::kSubdirMarkerGsos) {
    walk.inconsistency(dir.label, "header byte $10 is " + hex(marker, 2) + ", not $75 or $76");
  }
  const std::uint16_t back_block = get16(h + header::kParentPointer);
  const std::uint8_t back_entry = h[header::kParentEntry];
  if (back_block != parent.block || back_entry != parent.entry_number) {
    walk.inconsistency(dir.label, "parent pointer gives block " + std::to_string(back_block) + " entry " +
                                      std::to_string(back_entry) + ", its entry is block " +
                                      std::to_string(parent.block) + " entry " +
                                      std::to_string(parent.entry_number));
  }
  if (h[header::kParentEntryLength] != kEntryLength) {
    walk.inconsistency(dir.label, "parent entry length is " + hex(h[header::kParentEntryLength], 2) + ", not $27");
  }
  if (named.blocks_used != dir.chain.size() || named.eof != dir.chain.size() * kBlockSize) {
    walk.inconsistency(dir.label, "its entry gives " + std::to_string(named.blocks_used) + " blocks and EOF " +
                                      std::to_string(named.eof) + ", the directory has " +
                                      std::to_string(dir.chain.size()) + " blocks");
  }
}

bool check_header(VolumeWalk& walk, const Directory& dir) {
  const std::uint8_t* h = walk.block(dir.key) + kFirstEntry;
  const Storage expected = dir.parent == nullptr ? Storage::volume_header : Storage::subdirectory_header;
  if (h[0] >> 4 != static_cast<unsigned>(expected)) {
    walk.damage(dir.label, "key block " + std::to_string(dir.key) + " holds no directory header");
    return false;
  }
  if (!check_entry_geometry(walk, dir, h)) return false;
  if (dir.parent != nullptr) check_subdirectory_header(walk, dir, h);
  return true;
}

CatalogEntry entry_from(const std::uint8_t* e, const std::string& path) {
  CatalogEntry c;
  c.path = path;
  c.storage = static_cast<Storage>(e[entry::kStorageAndLength] >> 4);
  c.file_type = e[entry::kFileType];
  c.key = get16(e + entry::kKeyPointer);
  c.blocks_used = get16(e + entry::kBlocksUsed);
  c.eof = get24(e + entry::kEof);
  c.created = {get16(e + entry::kCreated), get16(e + entry::kCreated + 2)};
  c.aux = get16(e + entry::kAuxType);
  c.modified = {get16(e + entry::kModified), get16(e + entry::kModified + 2)};
  return c;
}

void read_subdirectory(VolumeWalk& walk, const Directory& dir, std::size_t index, Parent parent) {
  CatalogEntry& entry = walk.catalog().entries[index];
  if (dir.depth + 1 > kMaxDepth) {
    walk.damage(entry.path, "directories nest more than " + std::to_string(kMaxDepth) + " deep");
    entry.readable = false;
    walk.reconsider_last();
    return;
  }
  parent.catalog_index = index;
  Directory sub{entry.key, entry.path, entry.path, dir.depth + 1, &parent, {}};
  walk_directory(walk, sub);
  if (sub.chain.empty()) {
    walk.catalog().entries[index].readable = false;
    walk.reconsider_last();  // it owns no block and nothing was read below it: it is still the last entry
  }
}

// One active entry; gives false when it could not be taken at all.
bool read_entry(VolumeWalk& walk, const Directory& dir, const std::uint8_t* e, Parent where,
                std::unordered_set<std::string_view>& names) {
  const std::size_t length = e[entry::kStorageAndLength] & 0x0F;
  const std::string at = "block " + std::to_string(where.block) + " entry " + std::to_string(where.entry_number);
  if (length == 0) {
    walk.damage(dir.label, at + " has a name length of 0");
    return false;
  }
  const std::string_view name = stored_name(e);
  const std::string path = std::string(dir.path) + "/" + std::string(name);
  if (!is_legal_name(name)) {
    walk.damage(dir.label, at + " has a name that is not a legal ProDOS name");
    return false;
  }
  if (!names.insert(name).second) {
    walk.damage(path, "a second entry of this name, at " + at);
    return false;
  }
  CatalogEntry c = entry_from(e, path);
  const std::uint16_t header_pointer = get16(e + entry::kHeaderPointer);
  if (header_pointer != dir.key) {
    walk.inconsistency(path, "header pointer gives block " + std::to_string(header_pointer) +
                                 ", its directory starts at block " + std::to_string(dir.key));
  }
  switch (c.storage) {
    case Storage::seedling:
    case Storage::sapling:
    case Storage::tree:
    case Storage::extended: {
      // Read where it is kept, in place for the rest of the walk: its path names the blocks it owns.
      CatalogEntry& file = walk.catalog().entries.emplace_back(std::move(c));
      if (!read_file_blocks(walk, file)) walk.reconsider_last();
      return true;
    }
    case Storage::subdirectory:
      walk.catalog().entries.push_back(std::move(c));
      read_subdirectory(walk, dir, walk.catalog().entries.size() - 1, where);
      return true;
    default:
      walk.damage(path, "storage type " + hex(static_cast<unsigned>(c.storage), 1) + " is not a file or directory");
      return false;
  }
}

void walk_directory(VolumeWalk& walk, Directory& dir) {
  follow_chain(walk, dir);
  if (dir.chain.empty() || !check_header(walk, dir)) return;
  std::size_t active = 0;
  std::unordered_set<std::string_view> names;  // views of the image's bytes, which outlive the walk
  names.reserve(dir.chain.size() * kEntriesPerBlock);
  for (std::size_t b = 0; b < dir.chain.size(); ++b) {
    for (std::size_t i = b == 0 ? 1 : 0; i < kEntriesPerBlock; ++i) {
      const std::uint8_t* e = walk.block(dir.chain[b]) + entry_offset(i);
      if (e[entry::kStorageAndLength] >> 4 == 0) continue;
      ++active;
      read_entry(walk, dir, e, Parent{dir.chain[b], static_cast<std::uint8_t>(i + 1), 0}, names);
    }
  }
  const std::uint16_t count = get16(walk.block(dir.key) + kFirstEntry + header::kFileCount);
  if (count != active) {
    walk.inconsistency(dir.label, "file count says " + std::to_string(count) + ", the directory has " +
                                      std::to_string(active) + " entries");
  }
}

// The volume header's own fields, before anything is walked.
bool read_volume_header(VolumeWalk& walk, std::uint16_t& bitmap_pointer) {
  Catalog& catalog = walk.catalog();
  const std::uint8_t* h = walk.block(kVolumeDirKey) + kFirstEntry;
  if (h[0] >> 4 != static_cast<unsigned>(Storage::volume_header)) {
    walk.damage("", "block 2 holds no volume directory header: not a ProDOS volume");
    return false;
  }
  catalog.found = true;
  catalog.volume_name = std::string(stored_name(h));
  if (!is_legal_name(catalog.volume_name)) {
    walk.damage("", "the volume name (length " + std::to_string(h[0] & 0x0F) + ") is not a legal ProDOS name");
  }
  catalog.total_blocks = get16(h + header::kTotalBlocks);
  bitmap_pointer = get16(h + header::kBitmapPointer);
  if (catalog.total_blocks > walk.image_blocks()) {
    walk.damage("", "the volume says it has " + std::to_string(catalog.total_blocks) + " blocks, the image holds " +
                        std::to_string(walk.image_blocks()));
  }
  walk.set_total(catalog.total_blocks);
  return true;
}

}  // namespace

void walk_volume_directory(VolumeWalk& walk) {
  walk.set_total(kBitmapStart);  // enough to read the header
  std::uint16_t bitmap_pointer = 0;
  if (!read_volume_header(walk, bitmap_pointer)) return;
  walk.claim(0, "the boot blocks", "block");
  walk.claim(1, "the boot blocks", "block");
  const std::uint32_t bitmap_count = bitmap_blocks(walk.catalog().total_blocks);
  bool bitmap_ok = bitmap_count > 0;
  for (std::uint32_t i = 0; i < bitmap_count; ++i) {
    bitmap_ok = walk.claim(static_cast<std::uint16_t>(bitmap_pointer + i), "the volume bitmap", "block") && bitmap_ok;
  }
  Directory root{kVolumeDirKey, "", "the volume directory", 0, nullptr, {}};
  walk_directory(walk, root);
  if (bitmap_ok) check_bitmap(walk, bitmap_pointer);
}

}  // namespace pelnor::disk
