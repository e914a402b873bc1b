#include "media/nib_image.hpp"

#include <algorithm>

namespace pelnor::media {

namespace {

std::size_t track_length(std::size_t file_size) {
  if (file_size == kTracks * kNibTrack) return kNibTrack;
  if (file_size == kTracks * kNb2Track) return kNb2Track;
  return 0;
}

}  // namespace

// A 232,960-byte file is also a 455-block ProDOS volume, whose bytes are
// mostly zeros; a NIB's are latched nibbles, nearly all with bit 7 set
// (some copiers pad a short track with zeros: nine in ten is plenty).
bool is_nib_file(std::span<const std::uint8_t> file) {
  if (track_length(file.size()) == 0) return false;
  const auto high = static_cast<std::size_t>(
      std::count_if(file.begin(), file.end(), [](std::uint8_t b) { return (b & 0x80) != 0; }));
  return high * 10 >= file.size() * 9;
}

NibbleDisk read_nib(std::span<const std::uint8_t> file) {
  NibbleDisk disk;
  const std::size_t length = track_length(file.size());
  disk.kind = length == kNibTrack ? "NIB" : "NB2";
  assemble_disk(
      [&](std::size_t t) {
        // The track twice over: a sector cut by the track's end is read whole.
        const auto start = file.begin() + static_cast<std::ptrdiff_t>(t * length);
        std::vector<std::uint8_t> nibbles(start, start + static_cast<std::ptrdiff_t>(length));
        nibbles.insert(nibbles.end(), start, start + static_cast<std::ptrdiff_t>(length));
        return nibbles;
      },
      disk);
  return disk;
}

}  // namespace pelnor::media
