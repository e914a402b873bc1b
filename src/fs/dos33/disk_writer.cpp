/*
 * Builds a DOS 3.3 disk image from a list of files and gives it only once it reads back exactly.
 * write_disk first checks that the volume, types, file count and sector count fit, then claims a
 * legal unique name for each file in order. It then lays down the boot sector, VTOC and catalog
 * chain, writes each file's lists and data through the SectorAllocator, and fills in its catalog
 * entry. Finally the finished image is read with read_catalog and compared file by file before it
 * is returned.
 */
#include "fs/dos33/disk_writer.hpp"

#include <algorithm>

#include "fs/dos33/allocator.hpp"
#include "fs/dos33/boot_sector.hpp"
#include "fs/dos33/catalog.hpp"
#include "fs/dos33/dos33_name.hpp"
#include "fs/dos33/sector_count.hpp"

namespace pelnor::disk::dos33 {

namespace {

// The most data a B file's 16-bit length field can state.
constexpr std::size_t kBinaryMax = 0xFFFF;

bool is_file_type(std::uint8_t code) { return type_letter(code) != '?'; }

std::string hex2(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{'$', kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// Why the files cannot go onto one disk, whatever their names, or empty.
// Checked before anything is laid out.
std::string fit_problem(unsigned volume, const std::vector<FileToWrite>& files, std::size_t needed) {
  if (volume < 1 || volume > 254) return "volume number " + std::to_string(volume) + " is not 1-254";
  for (const FileToWrite& file : files) {
    if (!is_file_type(file.type)) return file.name + ": type " + hex2(file.type) + " is no DOS 3.3 file type";
  }
  // Checked before any name is claimed or sector placed, so an oversized set fails without partial
  // work.
  if (files.size() > kMaxFiles) {
    return std::to_string(files.size()) + " files; a DOS 3.3 disk holds " + std::to_string(kMaxFiles);
  }
  if (needed > kFreeSectors) {
    return "the files need " + std::to_string(needed) + " sectors, a DOS 3.3 disk has " +
           std::to_string(kFreeSectors) + " free";
  }
  return {};
}

class DiskImage {
 public:
  // The image starts as zeros, so an entry slot never written has track 0 (never used) and every
  // unwritten link ends its chain.
  DiskImage() : bytes_(kImageSize, 0) {}
  std::uint8_t* sector(TrackSector at) { return bytes_.data() + sector_offset(at.track, at.sector); }
  std::uint8_t* vtoc() { return sector({kCatalogTrack, kVtocSector}); }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Tracks 1-16 and 18-34 free; track 0 (boot sector; DOS allocates nothing
// there) and track 17 used. The allocator starts after track 17, forward,
// as on a disk DOS has just initialised.
void write_vtoc(DiskImage& disk, unsigned volume) {
  std::uint8_t* v = disk.vtoc();
  v[vtoc::kCatalogTrack] = kCatalogTrack;
  v[vtoc::kCatalogSector] = kFirstCatalogSector;
  v[vtoc::kRelease] = vtoc::kReleaseDos33;
  v[vtoc::kVolume] = static_cast<std::uint8_t>(volume);
  v[vtoc::kPairsPerList] = tslist::kPairs;
  v[vtoc::kLastTrack] = kCatalogTrack;
  v[vtoc::kDirection] = vtoc::kForward;
  v[vtoc::kTracksPerDisk] = kTracks;
  v[vtoc::kSectorsPerTrack] = kSectorsPerTrack;
  put16(v + vtoc::kBytesPerSector, kSectorSize);
  // Track 0 and track 17 are skipped, and their bitmap bytes, left at zero, mark them used; each
  // other track gets 0xFF in both of the bytes bitmap_byte gives for its sectors 15 and 0.
  for (unsigned track = 1; track < kTracks; ++track) {
    if (track == kCatalogTrack) continue;
    v[bitmap_byte(track, 15)] = 0xFF;
    v[bitmap_byte(track, 0)] = 0xFF;
  }
}

// Sectors 15 down to 1, each pointing at the next; sector 1 ends the chain.
void write_catalog_chain(DiskImage& disk) {
  // s is unsigned but stops at 1, so it never wraps; sector 1's link stays 0/0 and ends the chain.
  for (unsigned s = kFirstCatalogSector; s >= 2; --s) {
    std::uint8_t* sector = disk.sector({kCatalogTrack, static_cast<std::uint8_t>(s)});
    sector[catalog::kNextTrack] = kCatalogTrack;
    sector[catalog::kNextSector] = static_cast<std::uint8_t>(s - 1);
  }
}

void write_entry(DiskImage& disk, std::size_t index, const std::string& name, std::uint8_t type_code,
                 TrackSector list, std::size_t sectors) {
  // Entries fill the chain in its order: with 7 entries a sector, index 9 lands in sector 15 - 1 =
  // 14, slot 2.
  const auto s = static_cast<std::uint8_t>(kFirstCatalogSector - index / kEntriesPerSector);
  std::uint8_t* e = disk.sector({kCatalogTrack, s}) + catalog::kFirstEntry + (index % kEntriesPerSector) * catalog::kEntryLength;
  e[entry::kListTrack] = list.track;
  e[entry::kListSector] = list.sector;
  e[entry::kType] = type_code;
  // Padding first, then the name over it with bit 7 set, so shorter names end in kNamePad as DOS
  // stores them.
  std::fill(e + entry::kName, e + entry::kName + entry::kNameLength, entry::kNamePad);
  for (std::size_t i = 0; i < name.size(); ++i) e[entry::kName + i] = static_cast<std::uint8_t>(name[i] | 0x80);
  put16(e + entry::kSectorCount, static_cast<std::uint32_t>(sectors));
}

// One file's lists and data, in the order DOS writes them: the first list
// when the file is opened, each further list when its first data sector is
// needed. Gives the first list's place, or false in `placed` when the disk
// ran out (which the count checked before rules out).
TrackSector write_file(DiskImage& disk, SectorAllocator& allocator, const Bytes& bytes, bool& placed) {
  TrackSector first;
  // The first list is allocated before any data sector, so it lies ahead of the data it lists.
  placed = allocator.allocate(first);
  TrackSector list = first;
  // An empty file gives a count of 0 and is only its one list sector.
  const std::size_t count = data_sectors(bytes.size());
  for (std::size_t i = 0; i < count && placed; ++i) {
    // Every kPairs data sectors a new list is chained on: at i = 122 a second list is linked from
    // the first and records 122 as its first file sector.
    if (i > 0 && i % tslist::kPairs == 0) {
      TrackSector next;
      if (!(placed = allocator.allocate(next))) break;
      disk.sector(list)[tslist::kNextTrack] = next.track;
      disk.sector(list)[tslist::kNextSector] = next.sector;
      put16(disk.sector(next) + tslist::kFirstFileSector, static_cast<std::uint32_t>(i));
      list = next;
    }
    TrackSector data;
    if (!(placed = allocator.allocate(data))) break;
    std::uint8_t* pair = disk.sector(list) + tslist::kFirstPair + 2 * (i % tslist::kPairs);
    pair[0] = data.track;
    pair[1] = data.sector;
    const std::size_t start = i * kSectorSize;
    // The last sector may be partial: 300 bytes give 256 then 44, the rest of that sector staying
    // zero.
    const std::size_t length = std::min(kSectorSize, bytes.size() - start);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), length, disk.sector(data));
  }
  // Called whether or not the file was placed.
  allocator.close_file();
  return first;
}

// The image read back as any disk would be: clean, and every file as given.
std::string read_back_problem(const Bytes& image, const std::vector<FileToWrite>& files,
                              const std::vector<std::string>& names) {
  const Catalog catalog = read_catalog(image);
  if (!catalog.clean()) return "the written disk does not read back cleanly: " + catalog.problems.front().text;
  if (catalog.entries.size() != files.size()) return "the written disk does not list every file";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Entry& found = catalog.entries[i];
    Bytes expected = files[i].bytes;
    // stored_bytes gives whole sectors, so the expected bytes are padded with zeros to match.
    expected.resize(data_sectors(expected.size()) * kSectorSize, 0);
    // Entries are compared by index, which holds because write_entry puts file i in catalog slot
    // i.
    if (found.name != names[i] || found.type != files[i].type || found.sectors != file_sectors(files[i].bytes.size()) ||
        stored_bytes(found, image) != expected) {
      return "the written disk does not read back " + names[i] + " as given";
    }
  }
  return {};
}

}  // namespace

std::size_t sectors_needed(const std::vector<FileToWrite>& files) {
  std::size_t total = 0;
  for (const FileToWrite& file : files) total += file_sectors(file.bytes.size());
  return total;
}

BinaryFile binary_file(std::uint16_t address, std::span<const std::uint8_t> data) {
  BinaryFile file;
  if (data.size() > kBinaryMax) {
    file.problem = "too large for a B file (" + std::to_string(data.size()) + " bytes; at most " +
                   std::to_string(kBinaryMax) + ")";
    return file;
  }
  // For 1000 bytes at $2000 the result is 1004 bytes: 00 20 E8 03, then the data.
  file.bytes.resize(4 + data.size());
  put16(file.bytes.data(), address);
  put16(file.bytes.data() + 2, static_cast<std::uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), file.bytes.begin() + 4);
  file.made = true;
  return file;
}

DiskWriteResult write_disk(unsigned volume, const std::vector<FileToWrite>& files) {
  DiskWriteResult result;
  // Filled in before the checks, so a caller sees the count even when the files do not fit.
  result.sectors_needed = sectors_needed(files);
  result.problem = fit_problem(volume, files, result.sectors_needed);
  if (!result.problem.empty()) return result;

  CatalogNames catalog_names;
  std::vector<std::string> names;
  for (const FileToWrite& file : files) {
    names.push_back(catalog_names.claim(file.name));
    if (names.back() != file.name) result.renames.push_back({file.name, names.back()});
  }

  DiskImage disk;
  const auto boot = boot_sector();
  std::copy(boot.begin(), boot.end(), disk.sector({0, 0}));
  write_vtoc(disk, volume);
  write_catalog_chain(disk);
  // Made only after write_vtoc, so the VTOC it is handed already holds the bitmap and direction.
  SectorAllocator allocator(disk.vtoc());
  for (std::size_t i = 0; i < files.size(); ++i) {
    bool placed = false;
    const TrackSector list = write_file(disk, allocator, files[i].bytes, placed);
    if (!placed) {
      result.problem = "the disk ran out of sectors at " + files[i].name;
      return result;
    }
    // Written after the file, once its first list's place is known.
    write_entry(disk, i, names[i], files[i].type, list, file_sectors(files[i].bytes.size()));
  }

  Bytes image = disk.take();
  // The image is handed over only when the read-back finds nothing wrong; otherwise `image` stays
  // empty.
  result.problem = read_back_problem(image, files, names);
  if (!result.problem.empty()) return result;
  result.written = true;
  result.image = std::move(image);
  return result;
}

}  // namespace pelnor::disk::dos33
