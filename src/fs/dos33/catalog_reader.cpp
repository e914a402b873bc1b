// The VTOC and the catalog chain. The chain is followed from the VTOC's
// pointer to a next-track of 0, every sector claimed for the catalog (all
// of them are marked used, whether they hold entries or not); entries are
// read, as DOS reads them, up to the first one never used (track 0).
#include <algorithm>

#include "io/bytes.hpp"
#include "fs/dos33/disk_walk.hpp"
#include "fs/prodos/prodos_name.hpp"

namespace pelnor::disk::dos33 {

namespace {

std::string not_dos(const std::string& why) { return "no DOS 3.3 VTOC at track 17 sector 0: " + why; }

// The name as DOS shows it: bit 7 off, the padding's spaces trimmed.
std::string stored_name(const std::uint8_t* e, std::size_t length) {
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += static_cast<char>(e[entry::kName + i] & 0x7F);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The name's bytes as stored, DOS's own padding trimmed.
std::string stored_bytes(const std::uint8_t* e, std::size_t length) {
  while (length > 0 && e[entry::kName + length - 1] == entry::kNamePad) --length;
  return std::string(reinterpret_cast<const char*>(e + entry::kName), length);
}

Entry read_entry(const std::uint8_t* e) {
  Entry found;
  found.deleted = e[entry::kListTrack] == entry::kDeleted;
  // A deleted file's original track is kept in the name's last byte.
  const std::size_t length = found.deleted ? entry::kNameLength - 1 : entry::kNameLength;
  found.name = stored_name(e, length);
  found.stored = stored_bytes(e, length);
  found.list = {found.deleted ? e[entry::kDeletedTrack] : e[entry::kListTrack], e[entry::kListSector]};
  found.type = static_cast<std::uint8_t>(e[entry::kType] & ~entry::kLocked);
  found.type_letter = type_letter(found.type);
  found.locked = (e[entry::kType] & entry::kLocked) != 0;
  found.sectors = get16(e + entry::kSectorCount);
  return found;
}

// What messages call an entry: its name fit to print, or its place.
std::string entry_label(const Entry& found, std::size_t index) {
  if (found.name.empty()) return "catalog entry " + std::to_string(index + 1);
  return printable_name(found.name);
}

}  // namespace

bool Catalog::damaged() const {
  return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return p.damage; });
}

std::string recognise(std::span<const std::uint8_t> image) {
  if (image.size() != kImageSize) {
    return "the image holds " + std::to_string(image.size()) + " bytes; a DOS 3.3 disk image holds 143,360";
  }
  const std::uint8_t* v = image.data() + sector_offset(kCatalogTrack, kVtocSector);
  const TrackSector first{v[vtoc::kCatalogTrack], v[vtoc::kCatalogSector]};
  if (first.track == 0 || !inside_disk(first)) {
    return not_dos("its first catalog sector, " + where(first) + ", is not on tracks 1-34");
  }
  if (v[vtoc::kRelease] < 1 || v[vtoc::kRelease] > vtoc::kReleaseDos33) {
    return not_dos("it gives DOS release " + std::to_string(v[vtoc::kRelease]) + ", not 1, 2 or 3");
  }
  if (v[vtoc::kPairsPerList] != tslist::kPairs) {
    return not_dos("it gives " + std::to_string(v[vtoc::kPairsPerList]) + " pairs a T/S list, not 122");
  }
  if (v[vtoc::kTracksPerDisk] != kTracks || v[vtoc::kSectorsPerTrack] != kSectorsPerTrack) {
    return not_dos("it gives " + std::to_string(v[vtoc::kTracksPerDisk]) + " tracks of " +
                   std::to_string(v[vtoc::kSectorsPerTrack]) + " sectors, not 35 of 16");
  }
  if (get16(v + vtoc::kBytesPerSector) != kSectorSize) {
    return not_dos("it gives " + std::to_string(get16(v + vtoc::kBytesPerSector)) + " bytes a sector, not 256");
  }
  return {};
}

void read_catalog_sectors(DiskWalk& walk) {
  const std::uint8_t* v = walk.vtoc();
  TrackSector at{v[vtoc::kCatalogTrack], v[vtoc::kCatalogSector]};
  bool ended = false;  // an entry never used ends the catalog
  while (at.track != 0) {
    // The catalog owns only its chain's sectors: one it owns already is a loop.
    if (inside_disk(at) && walk.owner_of(at) == DiskWalk::kCatalog) {
      walk.damage(DiskWalk::kCatalog, "its chain loops back to " + where(at));
      return;
    }
    if (!walk.claim(at, DiskWalk::kCatalog, "catalog sector")) return;
    ++walk.catalog().catalog_sectors;
    const std::uint8_t* s = walk.sector(at);
    for (std::size_t i = 0; i < kEntriesPerSector && !ended; ++i) {
      const std::uint8_t* e = s + catalog::kFirstEntry + i * catalog::kEntryLength;
      ended = e[entry::kListTrack] == entry::kNeverUsed;
      if (!ended) walk.catalog().entries.push_back(read_entry(e));
    }
    at = {s[catalog::kNextTrack], s[catalog::kNextSector]};
  }
}

Catalog read_catalog(std::span<const std::uint8_t> image) {
  Catalog catalog;
  const std::string why = recognise(image);
  if (!why.empty()) {
    catalog.problems.push_back({true, why});
    return catalog;
  }
  catalog.found = true;
  DiskWalk walk(image, catalog);
  catalog.volume = walk.vtoc()[vtoc::kVolume];
  catalog.release = walk.vtoc()[vtoc::kRelease];
  walk.claim({kCatalogTrack, kVtocSector}, DiskWalk::kVtoc, "the VTOC");
  read_catalog_sectors(walk);
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    Entry& found = catalog.entries[i];
    if (found.deleted) continue;
    read_file_sectors(walk, i, walk.add_owner(entry_label(found, i)));
  }
  check_bitmap(walk);
  return catalog;
}

}  // namespace pelnor::disk::dos33
