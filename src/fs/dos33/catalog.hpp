// What a reader finds on a DOS 3.3 disk held as a DOS-order image: the
// volume, the catalog's entries in catalog order, and every problem met on
// the way. An image is untrusted input: every track and sector is checked
// against the disk before it is read, every sector gets one owner (so a
// loop in a chain, or a sector used twice, is seen at its second use), and
// what the reader keeps is bounded by the disk's 560 sectors whatever the
// image claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/bytes.hpp"
#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

struct Problem {
  // true: something could not be read (a file is left out, or the whole
  // catalog when the disk is not recognised); false: the disk reads, but its
  // bookkeeping disagrees with itself.
  bool damage = false;
  std::string text;
};

struct Entry {
  std::string name;           // bit 7 stripped, trailing spaces trimmed
  // The name's bytes as the catalog holds them, only DOS's padding ($A0)
  // trimmed: two names that DOS shows alike (one with bit 7 off somewhere,
  // or padded with $20) still differ here, and so do their host names.
  std::string stored;
  std::uint8_t type = 0;      // the type byte without its lock bit
  char type_letter = '?';     // T I A B S R, or '?' for a byte that is no single type
  bool locked = false;
  bool deleted = false;       // listed, never read
  std::uint16_t sectors = 0;  // as the catalog says, lists included
  TrackSector list;           // the first T/S list sector (a deleted file's original one)
  // B files: the load address and the length from the first data sector;
  // A and I files: the length. Absent for other types and unread files.
  std::optional<std::uint16_t> address;
  std::optional<std::uint16_t> length;
  bool readable = false;      // false: deleted or damaged, its bytes are not given
  // The data sectors in file order, holes as 0/0, up to the last one
  // stored; and the number of T/S list sectors found, and those sectors in
  // chain order (the first is `list`).
  std::vector<TrackSector> data;
  std::size_t list_count = 0;
  std::vector<TrackSector> lists;
};

struct Catalog {
  bool found = false;  // the image holds a DOS 3.3 VTOC
  std::uint8_t volume = 0;
  std::uint8_t release = 0;
  std::size_t free_sectors = 0;  // as the bitmap says
  std::size_t catalog_sectors = 0;  // the catalog chain's sectors read (15 on a disk DOS made)
  std::vector<Entry> entries;
  std::vector<Problem> problems;

  bool clean() const { return problems.empty(); }
  bool damaged() const;
};

// Empty when `image` is a DOS-order image of a DOS 3.3 disk, else why not
// (in words for the user). This is the one test of a DOS 3.3 disk: the
// reader's, and the one that tells a DOS 3.3 disk from a ProDOS one. It
// looks at the VTOC only (track 17 sector 0, the same bytes in both
// orders), so it holds for a ProDOS-order image of the disk too. The VTOC must give a first catalog sector on
// tracks 1-34, DOS release 1, 2 or 3, 122 T/S pairs a list, 35 tracks, 16
// sectors and 256 bytes a sector; the image must be 143,360 bytes.
std::string recognise(std::span<const std::uint8_t> image);

Catalog read_catalog(std::span<const std::uint8_t> image);

// A readable file's data sectors one after another, holes as zeros: every
// byte it stores (and what follows in its last sector). Empty for an entry
// that is not readable. `image` is the one the catalog was read from.
Bytes stored_bytes(const Entry& entry, std::span<const std::uint8_t> image);

// A readable file's bytes as DOS's own commands give them: for B the
// header's length of data after the 4-byte header (what BLOAD puts at the
// address), for A and I the header's length after the 2-byte length (what
// LOAD takes), for T the bytes up to the first $00, for the other types
// all of stored_bytes. Empty for an entry that is not readable.
Bytes file_contents(const Entry& entry, std::span<const std::uint8_t> image);

// The same bytes as file_contents, handed to `take` a piece at a time (a
// hole is a piece of zeros), so that no copy of the file is made: a file
// of holes may give far more bytes than the disk holds. Gives false when
// `take` does, or for an entry that is not readable; `take` sees nothing then.
using ContentPieces = std::function<bool(const std::uint8_t* data, std::size_t length)>;
bool content_pieces(const Entry& entry, std::span<const std::uint8_t> image, const ContentPieces& take);

// How many bytes file_contents gives, without reading them out.
std::uint64_t contents_size(const Entry& entry, std::span<const std::uint8_t> image);

}  // namespace pelnor::disk::dos33
