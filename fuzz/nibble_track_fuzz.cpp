// Any bytes as nibbles: as one track (read_track never reads outside them,
// finds at most 16 sectors, and a sector it gives has its checksum good),
// as a bit stream latched round twice, and tiled into a whole NIB file (the
// same decoding for 35 tracks): a disk or a problem, its damage named by
// track and sector.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.hpp"
#include "media/nib_image.hpp"
#include "media/nibble_disk.hpp"
#include "media/nibble_track.hpp"

namespace media = pelnor::media;

namespace {

void check_track(std::span<const std::uint8_t> nibbles, std::size_t track) {
  const media::TrackRead read = media::read_track(nibbles, track);
  FUZZ_CHECK(read.other_track <= read.address_fields);
  for (std::size_t p = 0; p < media::kSectors; ++p) FUZZ_CHECK(!(read.found[p] && read.bad_data[p]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::size_t track = size == 0 ? 0 : data[0] % media::kTracks;
  check_track(bytes, track);
  const std::vector<std::uint8_t> latched = media::latch_nibbles(bytes, size * 8, 2);
  FUZZ_CHECK(latched.size() <= 2 * size);
  check_track(latched, track);
  if (size == 0) return 0;
  std::vector<std::uint8_t> nib(media::kTracks * media::kNibTrack);
  for (std::size_t i = 0; i < nib.size(); ++i) nib[i] = static_cast<std::uint8_t>(data[i % size] | 0x80);
  FUZZ_CHECK(media::is_nibble_image(nib));
  const media::NibbleDisk disk = media::read_nibble_image(nib);
  FUZZ_CHECK(disk.problem.empty() == (disk.sectors.size() == media::kDiskBytes));
  FUZZ_CHECK(disk.damage.size() <= media::kTracks * media::kSectors);
  for (const media::SectorDamage& d : disk.damage) FUZZ_CHECK(d.track < media::kTracks && d.sector < media::kSectors);
  return 0;
}
