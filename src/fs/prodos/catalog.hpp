// What a reader finds on a volume: every file and subdirectory it could
// reach, in directory order (a subdirectory's contents right after its
// entry), and every problem met on the way. An image is untrusted input:
// every block number is checked against the volume before it is read.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fs/prodos/layout.hpp"
#include "fs/prodos/prodos_date.hpp"

namespace pelnor::disk {

struct Problem {
  // true: something could not be read (a file or directory is left out);
  // false: the volume reads, but its bookkeeping disagrees with itself.
  bool damage = false;
  std::string text;
};

// One fork of a file: where its blocks start and how long it is, as a
// directory entry or a forked file's mini-entry gives them.
struct FileFork {
  Storage storage = Storage::deleted;  // seedling, sapling or tree; deleted: no such fork
  std::uint16_t key = 0;
  std::uint16_t blocks_used = 0;
  std::uint32_t eof = 0;
};

enum class Fork : std::uint8_t { data, resource };

struct CatalogEntry {
  std::string path;  // "/SUB/FILE", from the volume's root
  Storage storage = Storage::deleted;
  std::uint8_t file_type = 0;
  std::uint16_t aux = 0;
  std::uint16_t key = 0;
  std::uint16_t blocks_used = 0;
  // The bytes file_pieces gives: the entry's EOF, or a forked file's data
  // fork's (the entry's own is its key block's 512, of no use to a reader).
  std::uint32_t eof = 0;
  ProdosDate created;
  ProdosDate modified;
  bool readable = true;  // false: damaged, its bytes are not to be trusted
  // The blocks the walk could read (the volume, as far as the image holds
  // it): reading the file follows no pointer at or past them.
  std::uint16_t volume_blocks = 0;
  // A forked file's (storage type 5) two forks, from its extended key block
  // `key`. Empty for any other entry.
  FileFork data_fork;
  FileFork resource_fork;

  bool is_directory() const { return storage == Storage::subdirectory; }
  bool is_forked() const { return storage == Storage::extended; }
  // The fork as it is read: an ordinary file's data fork is the entry
  // itself, and it has no resource fork.
  FileFork fork(Fork which) const;
};

struct Catalog {
  bool found = false;  // a volume directory header was found in block 2
  std::string volume_name;
  std::uint32_t total_blocks = 0;
  std::uint32_t free_blocks = 0;  // as the bitmap says
  // A deque: it grows without moving them (the walk names blocks' owners
  // by views of their paths) and without a second copy of them all.
  std::deque<CatalogEntry> entries;
  std::vector<Problem> problems;

  bool clean() const { return problems.empty(); }
  bool damaged() const;
};

// Reads the volume held in `blocks` (block_count whole blocks from block 0).
Catalog read_catalog(const std::uint8_t* blocks, std::size_t block_count);

// A stretch of a file's bytes: `length` bytes at `data`, valid as long as
// the image's blocks are. Gives false to stop the reading.
using FilePieces = std::function<bool(const std::uint8_t* data, std::size_t length)>;

// Gives a readable file's bytes (of its data fork, or of a forked file's
// resource fork) to `take` in order, following its key and index blocks
// again (the walk checked them; none is read past the entry's
// volume_blocks): blocks that lie one after another in the image as one
// piece, sparse blocks and the stretch past what the storage type holds
// (an EOF set past the allocation) as zeros, at most 64 KiB a piece, the
// last piece cut to the EOF. Holds nothing of the file itself, so a 16 MiB
// file costs no more than a small one. Gives true once all EOF bytes were
// given; false when `take` stopped it, when the entry is no readable file
// (nothing is given), or when a pointer lies past its volume_blocks (which
// none does in an entry the walk found readable).
bool file_pieces(const CatalogEntry& entry, const std::uint8_t* blocks, const FilePieces& take,
                 Fork which = Fork::data);

// The index blocks file_pieces reads a readable file's fork through, each
// once, given to `take` in file order (false stops it): a sapling's key
// block, a tree's master index and those of its index blocks that map bytes
// below the EOF; none for a seedling, whose key block is its data. Gives
// true once all were given; false as file_pieces does.
using IndexBlocks = std::function<bool(std::uint16_t block)>;
bool fork_index_blocks(const CatalogEntry& entry, const std::uint8_t* blocks, const IndexBlocks& take,
                       Fork which = Fork::data);

// A readable file's bytes as its entry describes them, exactly EOF long;
// sparse blocks read as zeros. An entry the walk refused gives no bytes.
std::vector<std::uint8_t> file_bytes(const CatalogEntry& entry, const std::uint8_t* blocks, Fork which = Fork::data);

// A forked file's Finder information as AppleDouble keeps it: FInfo, then
// FXInfo, 16 bytes each (32).
using FinderInfo = std::array<std::uint8_t, extended::kFinderEntries * extended::kFinderDataLength>;

// A readable forked file's Finder information (one of the two the key block
// lacks is zeros). Gives false when the key block holds neither, or the
// entry is no readable forked file.
bool finder_info(const CatalogEntry& entry, const std::uint8_t* blocks, FinderInfo& info);

}  // namespace pelnor::disk
