// The fixed geometry of a ProDOS volume: 512-byte blocks numbered from 0,
// boot blocks 0-1, the volume directory in blocks 2-5, the volume bitmap
// from block 6, then files and subdirectories. Directory blocks start with
// the previous and next block numbers of their chain, then 13 entries of
// 0x27 bytes; the first entry of a directory's key block is its header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor::disk {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::uint32_t kMaxBlocks = 65535;  // block numbers are 16-bit; 0 never counts as "all"
inline constexpr std::uint32_t kFloppy525Blocks = 280;   // 143,360 bytes
inline constexpr std::uint32_t kFloppy35Blocks = 1600;   // 819,200 bytes
inline constexpr std::uint32_t kMinBlocks = kFloppy525Blocks;

inline constexpr std::uint16_t kVolumeDirKey = 2;
inline constexpr std::uint16_t kVolumeDirBlocks = 4;  // blocks 2-5
inline constexpr std::uint16_t kBitmapStart = kVolumeDirKey + kVolumeDirBlocks;  // block 6
inline constexpr std::uint32_t kBlocksPerBitmapBlock = kBlockSize * 8;          // 4096

inline constexpr std::size_t kEntryLength = 0x27;
inline constexpr std::size_t kEntriesPerBlock = 13;  // (512 - 4) / 0x27
inline constexpr std::size_t kFirstEntry = 4;        // after the previous/next pointers
inline constexpr std::size_t kVolumeDirEntries = kVolumeDirBlocks * kEntriesPerBlock - 1;  // 51, header aside

inline constexpr std::size_t kNameMax = 15;
inline constexpr std::size_t kPointersPerIndex = 256;                       // low bytes, then high bytes
inline constexpr std::size_t kMasterIndexPointers = 128;                    // 128 * 256 * 512 = 16 MiB
inline constexpr std::uint32_t kSeedlingMax = kBlockSize;                   // 512
inline constexpr std::uint32_t kSaplingMax = kPointersPerIndex * kBlockSize;  // 131,072
inline constexpr std::uint32_t kMaxEof = 0xFFFFFF;                          // a 3-byte EOF

// Storage types, the high nibble of an entry's first byte.
enum class Storage : std::uint8_t {
  deleted = 0x0,
  seedling = 0x1,
  sapling = 0x2,
  tree = 0x3,
  extended = 0x5,  // a forked file: the key block holds the data and resource forks' entries
  subdirectory = 0xD,
  subdirectory_header = 0xE,
  volume_header = 0xF,
};

// Offsets within a directory entry.
namespace entry {
inline constexpr std::size_t kStorageAndLength = 0x00;
inline constexpr std::size_t kName = 0x01;
inline constexpr std::size_t kFileType = 0x10;
inline constexpr std::size_t kKeyPointer = 0x11;
inline constexpr std::size_t kBlocksUsed = 0x13;
inline constexpr std::size_t kEof = 0x15;
inline constexpr std::size_t kCreated = 0x18;  // date word, then time word
inline constexpr std::size_t kVersion = 0x1C;
inline constexpr std::size_t kMinVersion = 0x1D;
inline constexpr std::size_t kAccess = 0x1E;
inline constexpr std::size_t kAuxType = 0x1F;
inline constexpr std::size_t kModified = 0x21;
inline constexpr std::size_t kHeaderPointer = 0x25;
}  // namespace entry

// Offsets within a volume or subdirectory header (same first 0x20 bytes layout).
namespace header {
inline constexpr std::size_t kSubdirMarker = 0x10;  // 0x75 in a subdirectory header
inline constexpr std::uint8_t kSubdirMarkerValue = 0x75;     // what ProDOS 8 writes, and so do we
inline constexpr std::uint8_t kSubdirMarkerGsos = 0x76;      // what GS/OS and later tools write
inline constexpr std::size_t kCreated = 0x18;
inline constexpr std::size_t kVersion = 0x1C;
inline constexpr std::size_t kMinVersion = 0x1D;
inline constexpr std::size_t kAccess = 0x1E;
inline constexpr std::size_t kEntryLength = 0x1F;
inline constexpr std::size_t kEntriesPerBlock = 0x20;
inline constexpr std::size_t kFileCount = 0x21;
inline constexpr std::size_t kBitmapPointer = 0x23;  // volume header
inline constexpr std::size_t kTotalBlocks = 0x25;    // volume header
inline constexpr std::size_t kParentPointer = 0x23;  // subdirectory header
inline constexpr std::size_t kParentEntry = 0x25;    // subdirectory header, 1-based
inline constexpr std::size_t kParentEntryLength = 0x26;
}  // namespace header

// Offsets within a forked file's extended key block: a mini-entry for each
// fork (storage type in the low nibble, then key block, blocks used and EOF
// as in a directory entry), and two optional Finder information entries
// (size byte 18, type 1 or 2, 16 bytes) after the data fork's.
namespace extended {
inline constexpr std::size_t kDataFork = 0x000;
inline constexpr std::size_t kResourceFork = 0x100;
inline constexpr std::size_t kStorage = 0x00;
inline constexpr std::size_t kKeyPointer = 0x01;
inline constexpr std::size_t kBlocksUsed = 0x03;
inline constexpr std::size_t kEof = 0x05;
inline constexpr std::size_t kFinderInfo = 0x08;                    // two entries, at $08 and $1A
inline constexpr std::size_t kFinderEntryLength = 18;              // size, type, 16 bytes
inline constexpr std::size_t kFinderDataLength = 16;
inline constexpr std::size_t kFinderEntries = 2;                    // type 1 (FInfo), type 2 (FXInfo)
}  // namespace extended

inline constexpr std::uint8_t kAccessFile = 0xE3;    // read, write, rename, destroy, backup needed
inline constexpr std::uint8_t kAccessVolume = 0xC3;  // read, write, rename, destroy

inline constexpr std::uint8_t kTypeText = 0x04;
inline constexpr std::uint8_t kTypeBinary = 0x06;
inline constexpr std::uint8_t kTypeDirectory = 0x0F;

// Pointer i of an index block: its low byte at i, its high byte at 256 + i.
constexpr std::uint16_t index_pointer(const std::uint8_t* index, std::size_t i) {
  return static_cast<std::uint16_t>(index[i] | index[kPointersPerIndex + i] << 8);
}

// Bitmap blocks a volume of `total` blocks needs: one per 4096, rounded up.
constexpr std::uint32_t bitmap_blocks(std::uint32_t total) {
  return (total + kBlocksPerBitmapBlock - 1) / kBlocksPerBitmapBlock;
}

// Where entry `index` of a directory lies: counting the header as entry 0,
// the block in the chain (0-based) and the byte offset within it.
constexpr std::size_t entry_block(std::size_t index) { return index / kEntriesPerBlock; }
constexpr std::size_t entry_offset(std::size_t index) {
  return kFirstEntry + (index % kEntriesPerBlock) * kEntryLength;
}

}  // namespace pelnor::disk
