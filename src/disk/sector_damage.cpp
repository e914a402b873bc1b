#include "disk/sector_damage.hpp"

#include <array>
#include <map>
#include <optional>

#include "fs/prodos/prodos_name.hpp"
#include "media/sector_order.hpp"

namespace pelnor::disk {

namespace {

// Which sectors (DOS order) were lost, and how to name one; on a 3.5-inch
// disk, which blocks.
class LostSectors {
 public:
  explicit LostSectors(const std::vector<media::SectorDamage>& lost) {
    for (const media::SectorDamage& d : lost) {
      if (d.block != media::kNoBlock) {
        blocks_.emplace(d.block, "track " + std::to_string(d.track) + " side " + std::to_string(d.side) + " sector " +
                                     std::to_string(d.sector));
      } else if (d.track < media::kTracks && d.sector < media::kSectors) {
        lost_[d.track][d.sector] = true;
      }
    }
  }
  bool lost(std::size_t track, std::size_t sector) const {
    return track < media::kTracks && sector < media::kSectors && lost_[track][sector];
  }
  // The first lost sector of ProDOS block `block`, named.
  std::optional<std::string> in_block(std::size_t block) const {
    if (const auto at = blocks_.find(block); at != blocks_.end()) return at->second;
    if (!blocks_.empty()) return std::nullopt;
    const BlockSectors where = block_sectors(block);
    for (std::uint8_t sector : where.sectors) {
      if (lost(where.track, sector)) return named(where.track, sector);
    }
    return std::nullopt;
  }
  static std::string named(std::size_t track, std::size_t sector) {
    return "track " + std::to_string(track) + " sector " + std::to_string(sector);
  }

 private:
  std::array<std::array<bool, media::kSectors>, media::kTracks> lost_{};
  std::map<std::size_t, std::string> blocks_;
};

std::string left_out(const std::string& name, const std::string& sector) {
  return name + ": left out, it keeps data in " + sector + ", which the disk image could not give";
}

void apply_dos33(dos33::Catalog& catalog, const LostSectors& lost) {
  for (dos33::Entry& entry : catalog.entries) {
    if (!entry.readable) continue;
    std::optional<std::string> hit;
    if (lost.lost(entry.list.track, entry.list.sector)) hit = LostSectors::named(entry.list.track, entry.list.sector);
    // A later list sector lost reads as zeros: its pairs as holes, its link
    // as the chain's end, and the file would end short.
    for (const dos33::TrackSector& at : entry.lists) {
      if (hit) break;
      if (lost.lost(at.track, at.sector)) hit = LostSectors::named(at.track, at.sector);
    }
    for (const dos33::TrackSector& at : entry.data) {
      if (hit) break;
      const bool hole = at.track == 0 && at.sector == 0;
      if (!hole && lost.lost(at.track, at.sector)) hit = LostSectors::named(at.track, at.sector);
    }
    if (!hit) continue;
    entry.readable = false;
    catalog.problems.push_back({true, left_out(printable_name(entry.name), *hit)});
  }
}

// The first lost sector among the blocks a ProDOS file's fork is read
// from: its index blocks (one lost reads as zeros, every block it points at
// as sparse), then its data blocks.
std::optional<std::string> lost_in_fork(const CatalogEntry& entry, const std::uint8_t* blocks, Fork fork,
                                        std::size_t block_count, const LostSectors& lost) {
  std::optional<std::string> hit;
  fork_index_blocks(entry, blocks, [&](std::uint16_t block) {
    hit = lost.in_block(block);
    return !hit;
  }, fork);
  if (hit) return hit;
  const std::uint8_t* end = blocks + block_count * kBlockSize;
  file_pieces(entry, blocks, [&](const std::uint8_t* data, std::size_t length) {
    if (data < blocks || data >= end || length == 0) return true;  // a piece of zeros: no block of the image
    const std::size_t first = static_cast<std::size_t>(data - blocks) / kBlockSize;
    const std::size_t last = (static_cast<std::size_t>(data - blocks) + length - 1) / kBlockSize;
    for (std::size_t block = first; block <= last && !hit; ++block) hit = lost.in_block(block);
    return !hit;
  }, fork);
  return hit;
}

void apply_prodos(Catalog& catalog, const std::uint8_t* blocks, const LostSectors& lost) {
  for (CatalogEntry& entry : catalog.entries) {
    if (!entry.readable || entry.is_directory()) continue;
    std::optional<std::string> hit = lost.in_block(entry.key);
    if (!hit) hit = lost_in_fork(entry, blocks, Fork::data, entry.volume_blocks, lost);
    if (!hit && entry.is_forked()) hit = lost_in_fork(entry, blocks, Fork::resource, entry.volume_blocks, lost);
    if (!hit) continue;
    entry.readable = false;
    catalog.problems.push_back({true, left_out(printable_name(entry.path), *hit)});
  }
}

}  // namespace

void apply_sector_damage(OpenedImage& image, const std::vector<media::SectorDamage>& lost) {
  if (lost.empty()) return;
  const LostSectors sectors(lost);
  std::vector<std::string> named;
  for (const media::SectorDamage& d : lost) {
    if (!d.text.empty()) named.push_back(d.text);
  }
  auto put_first = [&named](auto& problems) {
    std::vector<std::decay_t<decltype(problems[0])>> first;
    for (std::string& text : named) first.push_back({true, std::move(text)});
    problems.insert(problems.begin(), first.begin(), first.end());
  };
  if (image.dos33) {
    apply_dos33(image.dos_catalog, sectors);
    put_first(image.dos_catalog.problems);
  } else {
    if (image.catalog.found) apply_prodos(image.catalog, image.blocks, sectors);
    put_first(image.catalog.problems);
  }
}

}  // namespace pelnor::disk
