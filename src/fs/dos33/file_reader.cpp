// A file's sectors: its chain of T/S list sectors from the catalog entry,
// each naming up to 122 data sectors in file order; a pair whose track is 0
// is a hole (DOS reads it as 256 zeros). Every list and data sector is
// claimed for the file, so a loop in the chain or a sector that another
// file, the catalog or the VTOC has is refused. Then the bookkeeping: the
// catalog's sector count, and for B, A and I files the length in the header.
#include <algorithm>
#include <utility>

#include "io/bytes.hpp"
#include "fs/dos33/disk_walk.hpp"

namespace pelnor::disk::dos33 {

namespace {

// A file's first refused sectors are named one by one; past these, one
// line says how many more (a list of 122 pairs pointing nowhere is one line).
constexpr std::size_t kRefusalsNamed = 8;

struct FileRead {
  DiskWalk& walk;
  Entry& entry;
  std::uint16_t owner;
  std::vector<TrackSector> lists;
  std::size_t refused = 0;

  bool take(TrackSector at, const char* what) {
    if (walk.claim(at, owner, what, refused >= kRefusalsNamed)) return true;
    ++refused;
    return false;
  }

  void read_pairs(const std::uint8_t* list) {
    for (std::size_t j = 0; j < tslist::kPairs; ++j) {
      const TrackSector pair{list[tslist::kFirstPair + 2 * j], list[tslist::kFirstPair + 2 * j + 1]};
      const bool hole = pair.track == 0;
      entry.data.push_back(!hole && take(pair, "data sector") ? pair : TrackSector{});
    }
  }

  // Follows the chain; false when a list sector could not be had.
  bool read_lists() {
    TrackSector at = entry.list;
    while (at.track != 0) {
      if (std::find(lists.begin(), lists.end(), at) != lists.end()) {
        walk.damage(owner, "its T/S list chain loops back to " + where(at));
        return false;
      }
      if (!take(at, "T/S list sector")) return false;
      const std::uint8_t* list = walk.sector(at);
      const std::size_t expected = lists.size() * tslist::kPairs;
      const std::uint16_t says = get16(list + tslist::kFirstFileSector);
      if (says != expected) {
        walk.inconsistency(owner, "T/S list sector " + where(at) + " says it starts at file sector " +
                                      std::to_string(says) + ", not " + std::to_string(expected));
      }
      lists.push_back(at);
      read_pairs(list);
      at = {list[tslist::kNextTrack], list[tslist::kNextSector]};
    }
    return true;
  }
};

std::size_t stored_sectors(const Entry& entry) {
  return static_cast<std::size_t>(
      std::count_if(entry.data.begin(), entry.data.end(), [](TrackSector at) { return at.track != 0; }));
}

// The bytes at the start of the file's first data sector (zeros for a hole).
std::uint16_t header_word(DiskWalk& walk, const Entry& entry, std::size_t offset) {
  const TrackSector first = entry.data.front();
  return first.track == 0 ? 0 : get16(walk.sector(first) + offset);
}

// B: address and length; A and I: length. A header whose length runs past
// the file's sectors cannot be loaded as DOS would: the file is damaged.
void read_header(DiskWalk& walk, Entry& entry, std::uint16_t owner) {
  const bool binary = entry.type == type::kBinary;
  if (!binary && entry.type != type::kApplesoft && entry.type != type::kInteger) return;
  const std::size_t header = binary ? 4 : 2;
  const std::size_t holds = entry.data.size() * kSectorSize;
  if (holds < header) {
    walk.damage(owner, "it has no data sector for its " + std::to_string(header) + "-byte header");
    entry.readable = false;
    return;
  }
  if (binary) entry.address = header_word(walk, entry, 0);
  entry.length = header_word(walk, entry, header - 2);
  if (header + *entry.length > holds) {
    walk.damage(owner, "its header gives a length of " + std::to_string(*entry.length) + " bytes, its " +
                           std::to_string(entry.data.size()) + " data sectors hold " +
                           std::to_string(holds - header) + " after the header");
    entry.readable = false;
  }
}

}  // namespace

void read_file_sectors(DiskWalk& walk, std::size_t index, std::uint16_t owner) {
  Entry& entry = walk.catalog().entries[index];
  FileRead read{walk, entry, owner, {}};
  const bool chained = read.read_lists();
  while (!entry.data.empty() && entry.data.back().track == 0) entry.data.pop_back();
  entry.list_count = read.lists.size();
  entry.lists = std::move(read.lists);
  if (read.refused > kRefusalsNamed) {
    walk.damage(owner, "and " + std::to_string(read.refused - kRefusalsNamed) + " more of its sectors are refused");
  }
  entry.readable = chained && read.refused == 0;
  if (!entry.readable) return;
  const std::size_t found = entry.list_count + stored_sectors(entry);
  if (found != entry.sectors) {
    walk.inconsistency(owner, "the catalog says " + std::to_string(entry.sectors) + " sectors, the file has " +
                                  std::to_string(found));
  }
  read_header(walk, entry, owner);
}

}  // namespace pelnor::disk::dos33
