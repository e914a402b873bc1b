#include "media/nibble_disk.hpp"

#include <algorithm>

#include "media/gcr35_track.hpp"
#include "media/nib_image.hpp"
#include "media/woz_image.hpp"

namespace pelnor::media {

namespace {

constexpr std::array<std::uint8_t, kSectors> kPhysicalOfLogical{0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

std::string where(std::size_t track, std::size_t physical) {
  return "track " + std::to_string(track) + " sector " + std::to_string(logical_sector(physical)) +
         " (physical sector " + std::to_string(physical) + ")";
}

void name_damage(NibbleDisk& disk, std::size_t track, std::size_t physical, const std::string& what) {
  disk.damage.push_back({track, logical_sector(physical), where(track, physical) + ": " + what});
}

// A track of which no sector reads: one line for its 16 sectors.
void name_track(NibbleDisk& disk, std::size_t track, const TrackRead& read) {
  std::string why = "no sector found";
  if (read.other_track > 0) why += ": its address fields name another track (copy-protected or non-standard)";
  else if (read.thirteen_sector) why += ": it holds 13-sector address fields (D5 AA B5)";
  disk.damage.push_back({track, 0, "track " + std::to_string(track) + ": " + why});
  for (std::size_t sector = 1; sector < kSectors; ++sector) disk.damage.push_back({track, sector, {}});
}

}  // namespace

std::size_t logical_sector(std::size_t physical) {
  const auto* at = std::find(kPhysicalOfLogical.begin(), kPhysicalOfLogical.end(), physical);
  return static_cast<std::size_t>(at - kPhysicalOfLogical.begin());
}

void assemble_disk(const TrackNibbles& nibbles_of, NibbleDisk& disk) {
  disk.sectors.assign(kDiskBytes, 0);
  std::size_t address_fields = 0;
  std::size_t other_track = 0;
  bool thirteen = false;
  for (std::size_t t = 0; t < kTracks; ++t) {
    const TrackRead read = read_track(nibbles_of(t), t);
    address_fields += read.address_fields;
    other_track += read.other_track;
    thirteen = thirteen || read.thirteen_sector;
    const bool none = std::none_of(read.found.begin(), read.found.end(), [](bool f) { return f; }) &&
                      std::none_of(read.bad_data.begin(), read.bad_data.end(), [](bool b) { return b; });
    if (none) {
      name_track(disk, t, read);
      continue;
    }
    for (std::size_t p = 0; p < kSectors; ++p) {
      if (read.found[p]) {
        std::copy(read.data[p].begin(), read.data[p].end(),
                  disk.sectors.begin() + static_cast<std::ptrdiff_t>((t * kSectors + logical_sector(p)) * kSectorBytes));
      } else {
        name_damage(disk, t, p, read.bad_data[p] ? "its data field's checksum is wrong" : "not found on the track");
      }
    }
  }
  if (address_fields == other_track) {
    disk.sectors.clear();
    disk.damage.clear();
    disk.problem = thirteen ? "a 13-sector disk (DOS 3.2's D5 AA B5 address fields), which is not read"
                            : "copy-protected or non-standard: no track holds the standard 16-sector address "
                              "fields (D5 AA 96)";
  }
}

namespace {

std::string where35(std::size_t track, std::size_t side, std::size_t sector, std::size_t block) {
  return "track " + std::to_string(track) + " side " + std::to_string(side) + " sector " + std::to_string(sector) +
         " (block " + std::to_string(block) + ")";
}

// A track side of which no sector reads: one line for all its sectors.
void name_track35(NibbleDisk& disk, std::size_t track, std::size_t side, std::size_t first, const Track35Read& read) {
  std::string why = "no sector found";
  if (read.other_track > 0) why += ": its address fields name another track (copy-protected or non-standard)";
  for (std::size_t sector = 0; sector < sectors_on_track35(track); ++sector) {
    const std::string text =
        sector == 0 ? "track " + std::to_string(track) + " side " + std::to_string(side) + ": " + why : std::string();
    disk.damage.push_back({track, sector, text, side, first + sector});
  }
}

}  // namespace

void assemble_disk35(const TrackSideNibbles& nibbles_of, std::size_t sides, NibbleDisk& disk) {
  disk.disk35 = true;
  disk.sectors.assign(first_block35(kTracks35, 0, sides) * kBlockBytes35, 0);
  std::size_t address_fields = 0;
  std::size_t other_track = 0;
  for (std::size_t t = 0; t < kTracks35; ++t) {
    for (std::size_t side = 0; side < sides; ++side) {
      const Track35Read read = read_track35(nibbles_of(t, side), t, side);
      address_fields += read.address_fields;
      other_track += read.other_track;
      const std::size_t first = first_block35(t, side, sides);
      const std::size_t count = sectors_on_track35(t);
      const bool none = std::none_of(read.found.begin(), read.found.begin() + static_cast<std::ptrdiff_t>(count),
                                     [](bool f) { return f; }) &&
                        std::none_of(read.bad_data.begin(), read.bad_data.begin() + static_cast<std::ptrdiff_t>(count),
                                     [](bool b) { return b; });
      if (none) {
        name_track35(disk, t, side, first, read);
        continue;
      }
      for (std::size_t s = 0; s < count; ++s) {
        if (read.found[s]) {
          // The 12-byte tag first: the block is the rest.
          std::copy(read.data[s].begin() + kTag35, read.data[s].end(),
                    disk.sectors.begin() + static_cast<std::ptrdiff_t>((first + s) * kBlockBytes35));
        } else {
          disk.damage.push_back({t, s,
                                 where35(t, side, s, first + s) + ": " +
                                     (read.bad_data[s] ? "its data field's checksum is wrong" : "not found on the track"),
                                 side, first + s});
        }
      }
    }
  }
  if (address_fields == other_track) {
    disk.sectors.clear();
    disk.damage.clear();
    disk.problem = "copy-protected or non-standard: no track holds the 3.5-inch disk's address fields (D5 AA 96)";
  }
}

bool is_nibble_image(std::span<const std::uint8_t> file) { return is_woz_file(file) || is_nib_file(file); }

NibbleDisk read_nibble_image(std::span<const std::uint8_t> file) {
  return is_woz_file(file) ? read_woz(file) : read_nib(file);
}

}  // namespace pelnor::media
