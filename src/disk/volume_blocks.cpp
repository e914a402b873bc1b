#include "disk/volume_blocks.hpp"

#include <algorithm>
#include <span>

#include "fs/dos33/catalog.hpp"
#include "disk/image_file.hpp"
#include "fs/prodos/layout.hpp"

namespace pelnor::disk {

namespace {

constexpr std::uint8_t kEntriesPerBlockValue = kEntriesPerBlock;  // 13
constexpr std::size_t kVolumeDirKeyAt = std::size_t{kVolumeDirKey} * kBlockSize;  // byte 1024 in ProDOS order

SectorOrder other(SectorOrder order) { return order == SectorOrder::dos ? SectorOrder::prodos : SectorOrder::dos; }

SectorOrder first_order(const BlockSpan& span, std::string_view name) {
  if (span.stated) return *span.stated;
  return container_for(name) == Container::dos_order ? SectorOrder::dos : SectorOrder::prodos;
}

// Block 2 of a 140K disk read in `order`: in place, or gathered from its
// two DOS sectors.
bool volume_header_in(const std::uint8_t* disk, SectorOrder order) {
  if (order == SectorOrder::prodos) return holds_volume_header(disk + kVolumeDirKeyAt);
  std::uint8_t block[kBlockSize];
  const BlockSectors where = block_sectors(kVolumeDirKey);
  for (std::size_t half = 0; half < kSectorsPerBlock; ++half) {
    const std::uint8_t* sector = disk + sector_offset(SectorOrder::dos, where.track, where.sectors[half]);
    std::copy_n(sector, kSectorSize, block + half * kSectorSize);
  }
  return holds_volume_header(block);
}

// The order a 140K disk is read in, by the rule above; false when it is a
// DOS 3.3 disk.
bool choose_order(const std::uint8_t* disk, SectorOrder first, SectorOrder& chosen) {
  chosen = first;
  if (volume_header_in(disk, first)) return true;
  if (volume_header_in(disk, other(first))) {
    chosen = other(first);
    return true;
  }
  return !dos33::recognise(std::span(disk, kDisk525Bytes)).empty();
}

// How many catalog sectors the disk's chain gives read in `order`; `dos`
// gets the disk in DOS order when that is not the file's.
std::size_t catalog_sectors_in(const std::uint8_t* disk, SectorOrder order, Bytes& dos) {
  if (order == SectorOrder::prodos) dos = prodos_to_dos_order(disk, kTracks525);
  const std::span<const std::uint8_t> sectors =
      order == SectorOrder::prodos ? std::span<const std::uint8_t>(dos) : std::span(disk, kDisk525Bytes);
  return dos33::read_catalog(sectors).catalog_sectors;
}

// The order of a DOS 3.3 disk, by the rule above; `dos` gets the disk in
// DOS order when the file keeps ProDOS order.
SectorOrder dos33_order(const std::uint8_t* disk, SectorOrder first, Bytes& dos) {
  Bytes first_dos;
  Bytes other_dos;
  const std::size_t in_first = catalog_sectors_in(disk, first, first_dos);
  const std::size_t in_other = catalog_sectors_in(disk, other(first), other_dos);
  const bool take_other = in_other > in_first;
  dos = std::move(take_other ? other_dos : first_dos);
  return take_other ? other(first) : first;
}

}  // namespace

bool holds_volume_header(const std::uint8_t* block) {
  const std::uint8_t* h = block + kFirstEntry;
  return get16(block) == 0 && h[entry::kStorageAndLength] >> 4 == static_cast<unsigned>(Storage::volume_header) &&
         (h[entry::kStorageAndLength] & 0x0F) != 0 && h[header::kEntryLength] == kEntryLength &&
         h[header::kEntriesPerBlock] == kEntriesPerBlockValue;
}

VolumeBlocks locate_volume(const Bytes& file, std::string_view name) {
  VolumeBlocks volume;
  const BlockSpan span = locate_blocks(file);
  if (span.length == 0 && !span.problem.empty()) {
    volume.problem = span.problem;
    return volume;
  }
  volume.offset = span.offset;
  volume.count = span.length / kBlockSize;
  volume.partial = span.problem;
  if (span.length != kDisk525Bytes) return volume;
  const std::uint8_t* disk = file.data() + span.offset;
  const SectorOrder first = first_order(span, name);
  if (!choose_order(disk, first, volume.order)) {
    volume.dos33 = true;
    volume.order = dos33_order(disk, first, volume.reordered);
    return volume;
  }
  if (volume.order == SectorOrder::dos) volume.reordered = dos_to_prodos_order(disk, kTracks525);
  return volume;
}

}  // namespace pelnor::disk
