// A readable file's bytes: its data sectors in order, holes as zeros, and
// then what DOS's own commands make of them by type. The bytes are given
// a sector at a time, straight from the image, so reading a file costs no
// copy of it (a file of holes can give 122 sectors of zeros a list sector).
#include <algorithm>
#include <array>

#include "io/bytes.hpp"
#include "fs/dos33/catalog.hpp"

namespace pelnor::disk::dos33 {

namespace {

constexpr std::array<std::uint8_t, kSectorSize> kHole{};

// Where a type's contents lie within the stored bytes.
struct Stretch {
  bool given = false;  // false: nothing to give (not readable, or a header the sectors do not hold)
  std::uint64_t from = 0;
  std::uint64_t length = 0;
};

const std::uint8_t* sector_bytes(const Entry& entry, std::span<const std::uint8_t> image, std::size_t i) {
  const TrackSector at = entry.data[i];
  return at.track == 0 ? kHole.data() : image.data() + sector_offset(at.track, at.sector);
}

// The header's length of bytes after a header of `header` bytes (the
// length is its last two bytes, all within the first sector).
Stretch after_header(const Entry& entry, std::span<const std::uint8_t> image, std::size_t header) {
  const std::uint64_t stored = std::uint64_t{entry.data.size()} * kSectorSize;
  if (stored < header) return {};
  const std::uint64_t length = get16(sector_bytes(entry, image, 0) + header - 2);
  if (header + length > stored) return {};
  return {true, header, length};
}

// A text file ends at its first $00; a hole is zeros, so it ends there too.
Stretch up_to_first_zero(const Entry& entry, std::span<const std::uint8_t> image) {
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < entry.data.size(); ++i) {
    const std::uint8_t* sector = sector_bytes(entry, image, i);
    const std::uint8_t* zero = std::find(sector, sector + kSectorSize, std::uint8_t{0});
    length += static_cast<std::uint64_t>(zero - sector);
    if (zero != sector + kSectorSize) break;
  }
  return {true, 0, length};
}

// A readable entry's sectors, all inside the image.
bool can_read(const Entry& entry, std::span<const std::uint8_t> image) {
  if (!entry.readable || image.size() != kImageSize) return false;
  return std::all_of(entry.data.begin(), entry.data.end(),
                     [](TrackSector at) { return at.track == 0 || inside_disk(at); });
}

Stretch contents_of(const Entry& entry, std::span<const std::uint8_t> image) {
  if (!can_read(entry, image)) return {};
  switch (entry.type) {
    case type::kBinary: return after_header(entry, image, 4);
    case type::kApplesoft:
    case type::kInteger: return after_header(entry, image, 2);
    case type::kText: return up_to_first_zero(entry, image);
    default: return {true, 0, std::uint64_t{entry.data.size()} * kSectorSize};
  }
}

bool stretch_pieces(const Entry& entry, std::span<const std::uint8_t> image, Stretch stretch,
                    const ContentPieces& take) {
  const std::uint64_t end = stretch.from + stretch.length;
  for (std::uint64_t at = stretch.from; at < end;) {
    const std::size_t i = static_cast<std::size_t>(at / kSectorSize);
    const std::size_t skip = static_cast<std::size_t>(at % kSectorSize);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSectorSize - skip, end - at));
    if (!take(sector_bytes(entry, image, i) + skip, n)) return false;
    at += n;
  }
  return true;
}

}  // namespace

Bytes stored_bytes(const Entry& entry, std::span<const std::uint8_t> image) {
  if (!can_read(entry, image)) return {};
  const Stretch all{true, 0, std::uint64_t{entry.data.size()} * kSectorSize};
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(all.length));
  stretch_pieces(entry, image, all, [&bytes](const std::uint8_t* data, std::size_t n) {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  });
  return bytes;
}

bool content_pieces(const Entry& entry, std::span<const std::uint8_t> image, const ContentPieces& take) {
  const Stretch stretch = contents_of(entry, image);
  return stretch.given && stretch_pieces(entry, image, stretch, take);
}

std::uint64_t contents_size(const Entry& entry, std::span<const std::uint8_t> image) {
  return contents_of(entry, image).length;
}

Bytes file_contents(const Entry& entry, std::span<const std::uint8_t> image) {
  Bytes bytes;
  content_pieces(entry, image, [&bytes](const std::uint8_t* data, std::size_t n) {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  });
  return bytes;
}

}  // namespace pelnor::disk::dos33
