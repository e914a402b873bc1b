// The state of one read of a disk, shared by the parts that read the
// catalog, the files and the bitmap. Every sector gets an owner once
// something uses it: the VTOC, the catalog or one entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/dos33/catalog.hpp"

namespace pelnor::disk::dos33 {

class DiskWalk {
 public:
  static constexpr std::uint16_t kNobody = 0;
  static constexpr std::uint16_t kVtoc = 1;
  static constexpr std::uint16_t kCatalog = 2;

  DiskWalk(std::span<const std::uint8_t> image, Catalog& catalog);

  // The 256 bytes of a sector inside the disk.
  const std::uint8_t* sector(TrackSector at) const { return image_.data() + sector_offset(at.track, at.sector); }
  const std::uint8_t* vtoc() const { return sector({kCatalogTrack, kVtocSector}); }

  // A new owner for the entry just added to the catalog, named by `label`.
  std::uint16_t add_owner(std::string label);
  const std::string& label(std::uint16_t owner) const { return labels_[owner]; }
  std::uint16_t owner_of(TrackSector at) const { return owner_[sector_index(at.track, at.sector)]; }

  // Gives `at` to `owner` when it lies inside the disk and nobody has it;
  // else reports why as a damage of `owner`, `what` naming the sector's
  // role ("data sector"), unless `quietly`.
  bool claim(TrackSector at, std::uint16_t owner, std::string_view what, bool quietly = false);

  void damage(std::uint16_t owner, const std::string& text) { report(true, owner, text); }
  void inconsistency(std::uint16_t owner, const std::string& text) { report(false, owner, text); }

  Catalog& catalog() { return catalog_; }

 private:
  void report(bool is_damage, std::uint16_t owner, const std::string& text);

  std::span<const std::uint8_t> image_;
  Catalog& catalog_;
  std::array<std::uint16_t, kDiskSectors> owner_{};
  std::vector<std::string> labels_{"", "the VTOC", "the catalog"};
};

// "track 18 sector 15"
std::string where(TrackSector at);

// The parts of the read.
void read_catalog_sectors(DiskWalk& walk);
void read_file_sectors(DiskWalk& walk, std::size_t index, std::uint16_t owner);
void check_bitmap(DiskWalk& walk);

}  // namespace pelnor::disk::dos33
