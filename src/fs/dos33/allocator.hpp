// Sectors handed out as DOS 3.3's file manager hands them out, on the VTOC
// of an image being written:
// - a file being written holds one track at a time. When it needs a track,
//   the search starts at the VTOC's last allocated track plus its direction;
//   past track 34 the direction turns to -1 and the search goes on at track
//   16, at track 0 it turns to +1 and goes on at track 18; the second time
//   it comes to track 0 the disk is full. Track 17 and track 0 are never
//   taken. The first track with a free sector is the file's: all its free
//   sectors are marked used at once and the VTOC's last track and direction
//   are set to it.
// - within the track, sectors are taken from 15 down to 0;
// - when the file is closed, the sectors of its track it did not take are
//   marked free again, so the next file starts on the next track.
#pragma once

#include <cstdint>

#include "fs/dos33/layout.hpp"

namespace pelnor::disk::dos33 {

class SectorAllocator {
 public:
  // `vtoc` is the VTOC sector's 256 bytes: its bitmap, last track and
  // direction are read and kept up to date there.
  explicit SectorAllocator(std::uint8_t* vtoc) : vtoc_(vtoc) {}

  // The open file's next sector; false when the disk is full.
  bool allocate(TrackSector& out);
  // Frees what the open file holds of its track and did not take.
  void close_file();

 private:
  bool take_track();
  std::uint16_t track_map(unsigned track) const;
  void set_track_map(unsigned track, std::uint16_t map);

  std::uint8_t* vtoc_;
  int track_ = -1;          // the open file's track, -1 for none
  std::uint16_t held_ = 0;  // that track's sectors held for the file, bit s = sector s
  int below_ = 0;           // the next sector is looked for below this one
};

}  // namespace pelnor::disk::dos33
