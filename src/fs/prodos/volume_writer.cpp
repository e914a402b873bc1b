/*
 * Builds a ProDOS volume image in memory from a VolumePlan. build_volume first rejects plans that
 * cannot be laid out and sizes the buffer with blocks_needed. It then writes the boot blocks, the
 * volume directory, each subdirectory with its files, and last the free-block bitmap. Layout hands
 * out blocks in increasing order from the first block past system_blocks(total), in the order the
 * writers ask for them. The buffer holds only `needed` blocks, so every allocation must fall below
 * that count.
 */
#include "fs/prodos/volume_writer.hpp"

#include <algorithm>
#include <cstring>

#include "fs/prodos/block_count.hpp"
#include "fs/prodos/boot_loader.hpp"
#include "io/bytes.hpp"
#include "fs/prodos/layout.hpp"

namespace pelnor::disk {

namespace {

class Layout {
 public:
  // The buffer starts zeroed, so unwritten fields, unused entries and the tails of partial blocks
  // are all zero.
  explicit Layout(std::uint32_t needed, std::uint32_t total) : next_(system_blocks(total)) {
    bytes_.assign(static_cast<std::size_t>(needed) * kBlockSize, 0);
  }
  std::uint8_t* block(std::uint32_t n) { return bytes_.data() + static_cast<std::size_t>(n) * kBlockSize; }
  // The 16-bit cast holds because a volume has at most kMaxBlocks blocks, which plan_problem
  // checks.
  std::uint16_t allocate() { return static_cast<std::uint16_t>(next_++); }
  std::uint32_t next() const { return next_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  std::uint32_t next_;
};

void put_date(std::uint8_t* field, ProdosDate date) {
  put16(field, date.date);
  put16(field + 2, date.time);
}

// The storage type goes in the high nibble and the name length in the low one; a legal name of at
// most 15 characters fits.
void put_name(std::uint8_t* entry, Storage storage, const std::string& name) {
  entry[entry::kStorageAndLength] =
      static_cast<std::uint8_t>(static_cast<unsigned>(storage) << 4 | name.size());
  std::memcpy(entry + entry::kName, name.data(), name.size());
}

// Links `count` consecutive blocks from `first` into a directory chain.
void chain_blocks(Layout& layout, std::uint32_t first, std::uint32_t count) {
  // The first block's previous pointer and the last block's next pointer are 0. With first 2 and
  // count 4, block 2 links 0 and 3, and block 5 links 4 and 0.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* block = layout.block(first + i);
    put16(block, i == 0 ? 0 : first + i - 1);
    put16(block + 2, i + 1 == count ? 0 : first + i + 1);
  }
}

// entry_block picks the block of the chain that holds entry `index`, and entry_offset its place in
// that block; index 0 is the header.
std::uint8_t* entry_at(Layout& layout, std::uint32_t key, std::size_t index) {
  return layout.block(key + static_cast<std::uint32_t>(entry_block(index))) + entry_offset(index);
}

// These fields are common to the volume header and a subdirectory header; count is the number of
// active entries below it.
void put_header_fields(std::uint8_t* h, ProdosDate created, std::uint8_t access, std::size_t count) {
  put_date(h + header::kCreated, created);
  h[header::kAccess] = access;
  h[header::kEntryLength] = kEntryLength;
  h[header::kEntriesPerBlock] = kEntriesPerBlock;
  put16(h + header::kFileCount, static_cast<std::uint32_t>(count));
}

void write_volume_header(Layout& layout, const VolumePlan& plan) {
  chain_blocks(layout, kVolumeDirKey, kVolumeDirBlocks);
  std::uint8_t* h = entry_at(layout, kVolumeDirKey, 0);
  put_name(h, Storage::volume_header, plan.name);
  put_header_fields(h, plan.created, kAccessVolume, plan.directories.size());
  put16(h + header::kBitmapPointer, kBitmapStart);
  put16(h + header::kTotalBlocks, plan.total_blocks);
}

// Copies the data blocks of one file, from `first_data` on, and gives the
// block number of each in turn to `point`.
template <typename Point>
void write_data(Layout& layout, const Bytes& bytes, std::uint32_t from, std::uint32_t count, Point point) {
  // Each data block is allocated and filled in turn, so a file's data blocks are consecutive.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint16_t n = layout.allocate();
    const std::size_t start = static_cast<std::size_t>(from + i) * kBlockSize;
    // The last block may be partial: 1000 bytes in two blocks copy 512 and then 488. A block past
    // the end of the bytes copies nothing and stays zero.
    const std::size_t length = std::min(kBlockSize, bytes.size() - std::min(bytes.size(), start));
    if (length > 0) std::memcpy(layout.block(n), bytes.data() + start, length);
    point(i, n);
  }
}

// Low bytes fill the first half of the index block and high bytes the second, at the same position
// i.
void put_pointer(std::uint8_t* index, std::size_t i, std::uint16_t block) {
  index[i] = static_cast<std::uint8_t>(block);
  index[kPointersPerIndex + i] = static_cast<std::uint8_t>(block >> 8);
}

// With EOFs of at most kMaxEof, a tree's index blocks all fit its master
// index, and its blocks_used and EOF fit their fields.
static_assert(data_blocks(kMaxEof) <= kMasterIndexPointers * kPointersPerIndex);
static_assert(file_blocks(kMaxEof) <= 0xFFFF);

// Writes a file's blocks and gives its key block. The file is at most kMaxEof bytes.
std::uint16_t write_file_blocks(Layout& layout, const Bytes& bytes) {
  const std::uint32_t count = data_blocks(bytes.size());
  switch (storage_for(bytes.size())) {
    case Storage::seedling: {
      // The key is the one data block itself; it is allocated even for an empty file and left
      // zero.
      std::uint16_t key = 0;
      write_data(layout, bytes, 0, 1, [&](std::uint32_t, std::uint16_t n) { key = n; });
      return key;
    }
    case Storage::sapling: {
      // The index block is allocated before its data, so it sits just ahead of the blocks it
      // points to.
      const std::uint16_t key = layout.allocate();
      write_data(layout, bytes, 0, count, [&](std::uint32_t i, std::uint16_t n) {
        put_pointer(layout.block(key), i, n);
      });
      return key;
    }
    default: {
      const std::uint16_t key = layout.allocate();
      // Tree: the master index first, then for each group an index block followed by up to
      // kPointersPerIndex data blocks. Group g covers data blocks g * kPointersPerIndex up to
      // count, and the master index points at each group's index.
      for (std::uint32_t group = 0; group * kPointersPerIndex < count; ++group) {
        const std::uint16_t index = layout.allocate();
        put_pointer(layout.block(key), group, index);
        const std::uint32_t from = group * kPointersPerIndex;
        const std::uint32_t in_group = std::min<std::uint32_t>(kPointersPerIndex, count - from);
        write_data(layout, bytes, from, in_group, [&](std::uint32_t i, std::uint16_t n) {
          put_pointer(layout.block(index), i, n);
        });
      }
      return key;
    }
  }
}

void write_file(Layout& layout, const PlannedFile& file, std::uint32_t dir_key, std::size_t index) {
  const Bytes& bytes = *file.bytes;
  // The file's blocks are allocated before its entry is filled, since the entry needs the key.
  const std::uint16_t key = write_file_blocks(layout, bytes);
  std::uint8_t* e = entry_at(layout, dir_key, index);
  put_name(e, storage_for(bytes.size()), file.name);
  e[entry::kFileType] = file.type.type;
  put16(e + entry::kKeyPointer, key);
  // blocks_used counts index blocks as well as data blocks.
  put16(e + entry::kBlocksUsed, file_blocks(bytes.size()));
  put24(e + entry::kEof, static_cast<std::uint32_t>(bytes.size()));
  put_date(e + entry::kCreated, file.created);
  e[entry::kAccess] = kAccessFile;
  put16(e + entry::kAuxType, file.type.aux);
  put_date(e + entry::kModified, file.modified);
  put16(e + entry::kHeaderPointer, dir_key);
}

void write_directory(Layout& layout, const PlannedDirectory& dir, std::size_t volume_index) {
  const std::uint32_t count = directory_blocks(dir.files.size());
  // The directory's blocks are taken from the cursor in one run before any of its files, which
  // keeps the chain contiguous for chain_blocks.
  const std::uint32_t key = layout.next();
  for (std::uint32_t i = 0; i < count; ++i) layout.allocate();
  chain_blocks(layout, key, count);

  std::uint8_t* h = entry_at(layout, key, 0);
  put_name(h, Storage::subdirectory_header, dir.name);
  h[header::kSubdirMarker] = header::kSubdirMarkerValue;
  put_header_fields(h, dir.created, kAccessFile, dir.files.size());
  // The parent pointer names the volume-directory block holding this directory's entry.
  // parent_entry is that entry's 1-based number within the block.
  put16(h + header::kParentPointer, kVolumeDirKey + static_cast<std::uint32_t>(entry_block(volume_index)));
  h[header::kParentEntry] = static_cast<std::uint8_t>(volume_index % kEntriesPerBlock + 1);
  h[header::kParentEntryLength] = kEntryLength;

  std::uint8_t* e = entry_at(layout, kVolumeDirKey, volume_index);
  put_name(e, Storage::subdirectory, dir.name);
  e[entry::kFileType] = kTypeDirectory;
  put16(e + entry::kKeyPointer, key);
  put16(e + entry::kBlocksUsed, count);
  // A directory's EOF is its whole chain, for example 2 blocks giving 1024.
  put24(e + entry::kEof, count * static_cast<std::uint32_t>(kBlockSize));
  put_date(e + entry::kCreated, dir.created);
  e[entry::kAccess] = kAccessFile;
  put_date(e + entry::kModified, dir.created);
  put16(e + entry::kHeaderPointer, kVolumeDirKey);

  // Entry 0 is the header, so file i goes in entry i + 1.
  for (std::size_t i = 0; i < dir.files.size(); ++i) write_file(layout, dir.files[i], key, i + 1);
}

// Bit 7 of byte 0 is block 0; a set bit is a free block. Blocks past the
// end of the volume stay 0, as if used, so nothing is ever placed there.
void write_bitmap(Layout& layout, std::uint32_t total) {
  std::uint8_t* bitmap = layout.block(kBitmapStart);
  // Everything below next() has been allocated, so only blocks from there to total are marked
  // free. With next 40 and total 280, bits 40 to 279 are set.
  for (std::uint32_t n = layout.next(); n < total; ++n) {
    bitmap[n / 8] = static_cast<std::uint8_t>(bitmap[n / 8] | (0x80 >> (n % 8)));
  }
}

// Why the plan cannot be laid out whatever the room, or empty.
std::string plan_problem(const VolumePlan& plan) {
  // Sizes are checked first, so that blocks_needed never counts a file larger than kMaxEof.
  for (const PlannedDirectory& dir : plan.directories) {
    for (const PlannedFile& file : dir.files) {
      const std::string problem = file_size_problem(file.bytes->size());
      if (!problem.empty()) return dir.name + "/" + file.name + ": " + problem;
    }
  }
  if (plan.total_blocks > kMaxBlocks) {
    return "a volume has at most " + std::to_string(kMaxBlocks) + " blocks, not " + std::to_string(plan.total_blocks);
  }
  if (plan.directories.size() > kVolumeDirEntries) {
    return "a volume directory holds " + std::to_string(kVolumeDirEntries) + " entries, not " +
           std::to_string(plan.directories.size());
  }
  return {};
}

}  // namespace

// kMaxEof is the largest value the three-byte EOF can hold.
std::string file_size_problem(std::uintmax_t size) {
  if (size <= kMaxEof) return {};
  return "too large for ProDOS (" + std::to_string(size) + " bytes; at most " + std::to_string(kMaxEof) + ")";
}

BuildResult build_volume(const VolumePlan& plan) {
  BuildResult result;
  result.problem = plan_problem(plan);  // first: a huge file's blocks could overflow the count
  if (!result.problem.empty()) return result;
  result.needed = blocks_needed(plan);
  // A plan needing 300 blocks on a 280-block volume stops here with the counts and builds nothing.
  if (result.needed > plan.total_blocks) {
    result.problem = "the files need " + std::to_string(result.needed) + " blocks, the volume has " +
                     std::to_string(plan.total_blocks);
    return result;
  }
  Layout layout(result.needed, plan.total_blocks);
  write_boot_blocks(layout.block(0));
  write_volume_header(layout, plan);
  // Directories take volume entries 1 to n, after the header in entry 0.
  for (std::size_t i = 0; i < plan.directories.size(); ++i) write_directory(layout, plan.directories[i], i + 1);
  // The bitmap comes last because it reads the cursor only after every block has been allocated.
  write_bitmap(layout, plan.total_blocks);
  result.built = true;
  result.image.blocks = layout.take();
  result.image.total_blocks = plan.total_blocks;
  return result;
}

}  // namespace pelnor::disk
