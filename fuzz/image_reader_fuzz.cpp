// Any bytes taken as an image file: the reader finds where the blocks lie
// and in which order (a 140K disk may be in DOS order, or a DOS 3.3 disk in
// either), walks the volume or the DOS 3.3 catalog and reads every file it
// calls readable, never reading
// outside the bytes (ASan sees any such read), never looping, and every
// file it gives back is exactly its EOF long and made of blocks inside the
// volume or of zeros. An input that holds no volume always says why.
//
// The memory the walk and the reading take stays within a bound of the
// input's size, whatever its entries claim (an EOF of 16 MiB, a million
// refused blocks): the peak of the bytes live through operator new is at
// most kPerInputByte times the input plus kFixed. The walk keeps one entry
// a block at most, for paths of up to a thousand characters (2.2 bytes a
// byte of image); the names of a directory's 13 entries a block (1 byte a
// byte); the report, which stops at the image's size or 1 MiB; and a small
// table a block. Measured on the worst images of bench/make_hostile_images
// the walk takes 3 to 4 times their size: 8 leaves room for the allocator's
// rounding and growth, and an entry list of 64 KiB a file, as the reader
// once kept, breaks it from the first few files. A DOS-order disk's blocks
// gathered in ProDOS order are one more copy of the input, and checking
// them a second. A DOS 3.3 disk is read twice to find its order (each read
// keeps at most 560 sectors' worth of entries and lists), and its files
// are given in pieces, never copied whole: a file of holes gives far more
// bytes than the disk holds, and is only counted.
//
// The low bit of the first byte names the input ".dsk" (set) or ".po", so
// that either order is tried first: on a 140K disk it is the boot block's,
// which the walk never reads.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fs/prodos/catalog.hpp"
#include "fs/dos33/catalog.hpp"
#include "media/sector_order.hpp"
#include "disk/volume_blocks.hpp"
#include "fuzz_check.hpp"
#include "support/peak_allocations.hpp"

namespace {

constexpr std::size_t kPerInputByte = 8;
constexpr std::size_t kFixed = 4 * (std::size_t{1} << 20);  // 4 MiB: four times the report's floor of 1 MiB
constexpr std::size_t kComparedWhole = 256 * 1024;          // files read whole too: saplings and small trees

namespace disk = pelnor::disk;

// FNV-1a, to compare a file's pieces with its bytes read whole.
constexpr std::uint64_t kHashStart = 14695981039346656037u;
std::uint64_t hash_bytes(std::uint64_t hash, const std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 1099511628211u;
  return hash;
}

// A stretch outside the volume must be zeros (a sparse one); the reader
// gives the same stretch of zeros again and again, checked once.
struct Zeros {
  const std::uint8_t* checked = nullptr;
  std::size_t length = 0;

  bool hold(const std::uint8_t* data, std::size_t n) {
    if (data == checked && n <= length) return true;
    for (std::size_t i = 0; i < n; ++i) {
      if (data[i] != 0) return false;
    }
    checked = data;
    length = n;
    return true;
  }
};

// A file's pieces: exactly EOF bytes, each piece inside the volume or all
// zeros; gives a hash of them to compare with file_bytes (for files small
// enough to be read whole here too).
std::uint64_t check_pieces(const disk::CatalogEntry& entry, const std::uint8_t* volume, std::size_t volume_bytes,
                           Zeros& zeros, disk::Fork which = disk::Fork::data) {
  const std::uint32_t eof = entry.fork(which).eof;
  std::uint64_t hash = kHashStart;
  std::size_t total = 0;
  const bool whole = disk::file_pieces(entry, volume, [&](const std::uint8_t* data, std::size_t length) {
    const bool inside = data >= volume && data + length <= volume + volume_bytes;
    FUZZ_CHECK(inside || zeros.hold(data, length));
    if (eof <= kComparedWhole) hash = hash_bytes(hash, data, length);
    total += length;
    return true;
  }, which);
  FUZZ_CHECK(whole);
  FUZZ_CHECK(total == eof);
  return hash;
}

// A DOS 3.3 disk: every readable entry's contents come from sectors of the
// disk or zeros, exactly as many bytes as contents_size says, and the same
// as file_contents for the small ones.
void check_dos33(const disk::VolumeBlocks& located, const std::vector<std::uint8_t>& file,
                 const pelnor::testing::PeakAllocations& peak) {
  FUZZ_CHECK(located.offset + disk::kDisk525Bytes <= file.size());
  const std::uint8_t* sectors = located.dos_sectors(file);
  const std::span<const std::uint8_t> disk_bytes(sectors, disk::kDisk525Bytes);
  FUZZ_CHECK(disk::dos33::recognise(disk_bytes).empty());
  FUZZ_CHECK(!disk::holds_volume_header(file.data() + located.offset + 2 * disk::kBlockSize));
  const disk::dos33::Catalog catalog = disk::dos33::read_catalog(disk_bytes);
  FUZZ_CHECK(catalog.found);
  FUZZ_CHECK(catalog.catalog_sectors <= disk::dos33::kDiskSectors);
  Zeros zeros;
  for (const disk::dos33::Entry& entry : catalog.entries) {
    if (entry.deleted || !entry.readable) continue;
    std::uint64_t total = 0;
    std::uint64_t hash = kHashStart;
    const std::uint64_t size = disk::dos33::contents_size(entry, disk_bytes);
    const bool whole = disk::dos33::content_pieces(entry, disk_bytes, [&](const std::uint8_t* data, std::size_t n) {
      const bool inside = data >= sectors && data + n <= sectors + disk::kDisk525Bytes;
      FUZZ_CHECK(inside || zeros.hold(data, n));
      if (size <= kComparedWhole) hash = hash_bytes(hash, data, n);
      total += n;
      return true;
    });
    FUZZ_CHECK(whole);
    FUZZ_CHECK(total == size);
    if (entry.type == disk::dos33::type::kBinary) FUZZ_CHECK(entry.length && total == *entry.length);
    FUZZ_CHECK(peak.bytes() <= kPerInputByte * file.size() + kFixed);
    if (size > kComparedWhole) continue;
    const disk::Bytes bytes = disk::dos33::file_contents(entry, disk_bytes);
    FUZZ_CHECK(bytes.size() == size && hash_bytes(kHashStart, bytes.data(), bytes.size()) == hash);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy: the reader gets no slack past the input's end.
  const std::vector<std::uint8_t> file(data, data + size);
  const pelnor::testing::PeakAllocations peak;
  const char* name = size > 0 && (data[0] & 1) != 0 ? "input.dsk" : "input.po";
  const disk::VolumeBlocks located = disk::locate_volume(file, name);
  if (!located.problem.empty()) {
    FUZZ_CHECK(located.reordered.empty() && !located.dos33);
    return 0;
  }
  if (located.dos33) {
    // Only a whole 140K disk that has a VTOC and no volume header in either order.
    FUZZ_CHECK(located.count == disk::kFloppy525Blocks);
    const disk::Bytes gathered = disk::dos_to_prodos_order(file.data() + located.offset, disk::kTracks525);
    FUZZ_CHECK(!disk::holds_volume_header(gathered.data() + 2 * disk::kBlockSize));
    check_dos33(located, file, peak);
    return 0;
  }
  const std::size_t blocks = located.count;
  const disk::Bytes* holder = &file;
  if (located.order == disk::SectorOrder::dos) {
    // Only a whole 140K disk, gathered once, and it goes back to the same bytes.
    FUZZ_CHECK(blocks == disk::kFloppy525Blocks && located.reordered.size() == disk::kDisk525Bytes);
    const disk::Bytes back = disk::prodos_to_dos_order(located.reordered.data(), disk::kTracks525);
    FUZZ_CHECK(std::equal(back.begin(), back.end(), file.begin() + static_cast<std::ptrdiff_t>(located.offset)));
    // DOS order is taken without a volume header only where ProDOS order
    // has none either (the name or the 2IMG header said DOS order first).
    const std::uint8_t* as_stored = file.data() + located.offset;
    FUZZ_CHECK(disk::holds_volume_header(located.reordered.data() + 2 * disk::kBlockSize) ||
               !disk::holds_volume_header(as_stored + 2 * disk::kBlockSize));
    holder = &located.reordered;
  } else {
    FUZZ_CHECK(located.offset + blocks * disk::kBlockSize <= file.size());
  }
  const std::uint8_t* volume = located.blocks(file);
  const std::size_t volume_bytes = blocks * disk::kBlockSize;
  FUZZ_CHECK(volume >= holder->data() && volume + volume_bytes <= holder->data() + holder->size());
  const disk::Catalog catalog = disk::read_catalog(volume, blocks);
  FUZZ_CHECK(catalog.found || catalog.damaged());
  FUZZ_CHECK(catalog.total_blocks <= 0xFFFF);
  std::vector<std::uint64_t> hashes;
  Zeros zeros;
  for (const disk::CatalogEntry& entry : catalog.entries) {
    FUZZ_CHECK(!entry.path.empty() && entry.path[0] == '/');
    FUZZ_CHECK(entry.path.find("/.") == std::string::npos);  // names start with a letter: no "..", no "."
    if (entry.is_directory() || !entry.readable) continue;
    FUZZ_CHECK(entry.volume_blocks <= blocks);
    hashes.push_back(check_pieces(entry, volume, volume_bytes, zeros));
    // A forked file's resource fork reads by the same rules as its data fork.
    if (entry.is_forked()) check_pieces(entry, volume, volume_bytes, zeros, disk::Fork::resource);
  }
  FUZZ_CHECK(peak.bytes() <= kPerInputByte * size + kFixed);
  std::size_t next = 0;
  for (const disk::CatalogEntry& entry : catalog.entries) {
    if (entry.is_directory() || !entry.readable) continue;
    const std::uint64_t hash = hashes[next++];
    if (entry.eof > kComparedWhole) continue;  // 16 MiB of holes would cost 16 MiB here
    const std::vector<std::uint8_t> bytes = disk::file_bytes(entry, volume);
    FUZZ_CHECK(bytes.size() == entry.eof);
    FUZZ_CHECK(hash_bytes(kHashStart, bytes.data(), bytes.size()) == hash);
  }
  return 0;
}
