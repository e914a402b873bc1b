// The VTOC's bitmap against what the read found: a 1 bit is a free sector.
// Disagreements are reported as runs of sectors within a track, so a
// bitmap wrong everywhere gives a few lines a track, not hundreds.
// Tracks 0-2 are DOS's own on a disk that boots (and track 0 sector 0 is
// the boot sector of any disk): there, sectors marked used that no file
// uses are as they should be. A file's sector marked free is wrong anywhere.
#include <string>

#include "fs/dos33/disk_walk.hpp"

namespace pelnor::disk::dos33 {

namespace {

enum class Mismatch : std::uint8_t { none, used_but_free, marked_but_unused };

std::string run_text(unsigned track, unsigned first, unsigned last) {
  const std::string sectors = first == last ? "sector " + std::to_string(first) + " is"
                                            : "sectors " + std::to_string(first) + "-" + std::to_string(last) + " are";
  return "track " + std::to_string(track) + " " + sectors;
}

void report_run(DiskWalk& walk, Mismatch kind, unsigned track, unsigned first, unsigned last) {
  if (kind == Mismatch::used_but_free) {
    walk.inconsistency(DiskWalk::kNobody, run_text(track, first, last) + " used but marked free");
  } else if (kind == Mismatch::marked_but_unused) {
    walk.inconsistency(DiskWalk::kNobody, run_text(track, first, last) + " marked used but not in use");
  }
}

}  // namespace

void check_bitmap(DiskWalk& walk) {
  const std::uint8_t* v = walk.vtoc();
  std::size_t free_count = 0;
  for (unsigned track = 0; track < kTracks; ++track) {
    Mismatch open = Mismatch::none;
    unsigned run_start = 0;
    for (unsigned sector = 0; sector < kSectorsPerTrack; ++sector) {
      const bool marked_free = (v[bitmap_byte(track, sector)] & bitmap_bit(sector)) != 0;
      free_count += marked_free ? 1 : 0;
      const bool used = walk.owner_of({static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)}) !=
                        DiskWalk::kNobody;
      const Mismatch now = used && marked_free                              ? Mismatch::used_but_free
                           : !used && !marked_free && track >= kDosTracks ? Mismatch::marked_but_unused
                                                                            : Mismatch::none;
      if (now != open) {
        if (sector > 0) report_run(walk, open, track, run_start, sector - 1);
        open = now;
        run_start = sector;
      }
    }
    report_run(walk, open, track, run_start, kSectorsPerTrack - 1);
  }
  walk.catalog().free_sectors = free_count;
}

}  // namespace pelnor::disk::dos33
