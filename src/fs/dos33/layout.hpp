// The fixed geometry of a DOS 3.3 disk: 35 tracks of 16 sectors of 256
// bytes. Track 17 holds the VTOC (sector 0) and the catalog (sectors 15
// down to 1, chained); every file is a chain of track/sector list sectors
// naming its data sectors in order. All two-byte fields are little-endian.
// A DOS-order image holds sector s of track t at byte 256 * (16 t + s).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor::disk::dos33 {

inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::uint8_t kTracks = 35;
inline constexpr std::uint8_t kSectorsPerTrack = 16;
inline constexpr std::size_t kDiskSectors = std::size_t{kTracks} * kSectorsPerTrack;  // 560
inline constexpr std::size_t kImageSize = kDiskSectors * kSectorSize;                 // 143,360

inline constexpr std::uint8_t kCatalogTrack = 17;  // the middle track, VTOC and catalog
inline constexpr std::uint8_t kVtocSector = 0;
inline constexpr std::uint8_t kFirstCatalogSector = 15;  // the chain runs 15, 14, ... 1
inline constexpr std::uint8_t kCatalogSectors = 15;      // sectors 1-15 of track 17
inline constexpr std::size_t kEntriesPerSector = 7;      // (256 - $0B) / 35
inline constexpr std::size_t kMaxFiles = kCatalogSectors * kEntriesPerSector;  // 105

// Tracks 0-2 hold DOS itself on a disk that boots.
inline constexpr std::uint8_t kDosTracks = 3;

// Where sector s of track t lies in a DOS-order image.
constexpr std::size_t sector_offset(unsigned track, unsigned sector) {
  return (std::size_t{track} * kSectorsPerTrack + sector) * kSectorSize;
}
// The same sector as one number 0-559, for tables of owners.
constexpr std::size_t sector_index(unsigned track, unsigned sector) {
  return std::size_t{track} * kSectorsPerTrack + sector;
}

// A sector's address. Track 0 in a list means "none": the end of a chain,
// a catalog entry never used, a hole in a file.
struct TrackSector {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;
  friend bool operator==(const TrackSector&, const TrackSector&) = default;
};

constexpr bool inside_disk(TrackSector at) { return at.track < kTracks && at.sector < kSectorsPerTrack; }

// Offsets within the VTOC (track 17, sector 0).
namespace vtoc {
inline constexpr std::size_t kCatalogTrack = 0x01;
inline constexpr std::size_t kCatalogSector = 0x02;
inline constexpr std::size_t kRelease = 0x03;
inline constexpr std::size_t kVolume = 0x06;
inline constexpr std::size_t kPairsPerList = 0x27;
inline constexpr std::size_t kLastTrack = 0x30;  // last track where sectors were allocated
inline constexpr std::size_t kDirection = 0x31;  // $01 toward track 34, $FF toward track 0
inline constexpr std::size_t kTracksPerDisk = 0x34;
inline constexpr std::size_t kSectorsPerTrack = 0x35;
inline constexpr std::size_t kBytesPerSector = 0x36;  // two bytes
inline constexpr std::size_t kBitmap = 0x38;          // 4 bytes a track, to $C3 for 35 tracks
inline constexpr std::size_t kBitmapBytesPerTrack = 4;
inline constexpr std::uint8_t kReleaseDos33 = 3;
inline constexpr std::uint8_t kForward = 0x01;
inline constexpr std::uint8_t kBackward = 0xFF;
}  // namespace vtoc

// Offsets within a catalog sector and within one of its entries.
namespace catalog {
inline constexpr std::size_t kNextTrack = 0x01;
inline constexpr std::size_t kNextSector = 0x02;
inline constexpr std::size_t kFirstEntry = 0x0B;
inline constexpr std::size_t kEntryLength = 35;  // $23: 7 entries end at $0B + 7 * 35 = $100
}  // namespace catalog

namespace entry {
inline constexpr std::size_t kListTrack = 0x00;  // 0: never used; $FF: deleted
inline constexpr std::size_t kListSector = 0x01;
inline constexpr std::size_t kType = 0x02;       // bit 7: locked
inline constexpr std::size_t kName = 0x03;
inline constexpr std::size_t kNameLength = 30;   // $03-$20
inline constexpr std::size_t kDeletedTrack = kName + kNameLength - 1;  // $20: a deleted file's list track
inline constexpr std::size_t kSectorCount = 0x21;                      // two bytes, lists included
inline constexpr std::uint8_t kNeverUsed = 0x00;
inline constexpr std::uint8_t kDeleted = 0xFF;
inline constexpr std::uint8_t kLocked = 0x80;
inline constexpr std::uint8_t kNamePad = 0xA0;   // a space with bit 7 set
}  // namespace entry

// Offsets within a track/sector list sector.
namespace tslist {
inline constexpr std::size_t kNextTrack = 0x01;
inline constexpr std::size_t kNextSector = 0x02;
inline constexpr std::size_t kFirstFileSector = 0x05;  // two bytes: 0, 122, 244, ...
inline constexpr std::size_t kFirstPair = 0x0C;
inline constexpr std::size_t kPairs = (kSectorSize - kFirstPair) / 2;  // 122
}  // namespace tslist

static_assert(catalog::kFirstEntry + kEntriesPerSector * catalog::kEntryLength == kSectorSize);
static_assert(vtoc::kBitmap + kTracks * vtoc::kBitmapBytesPerTrack <= kSectorSize);

// File types, the entry's type byte without its lock bit.
namespace type {
inline constexpr std::uint8_t kText = 0x00;        // T
inline constexpr std::uint8_t kInteger = 0x01;     // I, Integer BASIC
inline constexpr std::uint8_t kApplesoft = 0x02;   // A
inline constexpr std::uint8_t kBinary = 0x04;      // B
inline constexpr std::uint8_t kS = 0x08;           // S
inline constexpr std::uint8_t kRelocatable = 0x10; // R
inline constexpr std::uint8_t kNewA = 0x20;        // A, the second kind
inline constexpr std::uint8_t kNewB = 0x40;        // B, the second kind
}  // namespace type

// The letter CATALOG shows for a type byte (lock bit cleared), or '?' for
// one that is no single type.
constexpr char type_letter(std::uint8_t code) {
  switch (code) {
    case type::kText: return 'T';
    case type::kInteger: return 'I';
    case type::kApplesoft: case type::kNewA: return 'A';
    case type::kBinary: case type::kNewB: return 'B';
    case type::kS: return 'S';
    case type::kRelocatable: return 'R';
    default: return '?';
  }
}

// The bitmap bit of sector s within its track's 4 bytes: byte 0 holds
// sectors 15-8 (bit 7 = 15), byte 1 sectors 7-0 (bit 7 = 7); 1 = free.
constexpr std::size_t bitmap_byte(unsigned track, unsigned sector) {
  return vtoc::kBitmap + std::size_t{track} * vtoc::kBitmapBytesPerTrack + (sector >= 8 ? 0 : 1);
}
constexpr std::uint8_t bitmap_bit(unsigned sector) { return static_cast<std::uint8_t>(1u << (sector % 8)); }

}  // namespace pelnor::disk::dos33
