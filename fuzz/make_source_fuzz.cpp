// Any bytes taken as a disk image SOURCE of pelnor-make: the image is read
// by pelnor-disk's reader and its clip-art files and converted folders
// (ProDOS directories or a DOS 3.3 disk holding a sheet) walked, never
// reading outside the bytes (ASan sees any such read). The SOURCE is either
// refused, every failure naming what and why, or says what it found; and
// what it takes is bounded by the image: a graphic comes from a file of
// its own or from a sheet's slot, and every file needs an entry of its own
// (13 a 512-byte directory block; a sheet's 9 graphics take one), so there
// are at most 13 graphics a block.
//
// The memory taken stays within a bound of the input's size: the reader's
// own (8 times the input and 4 MiB, as in image_reader_fuzz.cpp), the
// graphics (572 bytes and a name each, 13 a block: some 16 bytes a byte),
// and the one sheet or file read at a time.
//
// The low bit of the first byte names the input ".dsk" (set) or ".po", so
// that either order is tried first.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "make/sources.hpp"
#include "support/peak_allocations.hpp"

namespace {

constexpr std::size_t kPerInputByte = 8 + 16;
constexpr std::size_t kFixed = 4 * (std::size_t{1} << 20);
constexpr std::size_t kGraphicsPerBlock = 13;  // a directory block's entries
constexpr std::size_t kBlock = 512;
constexpr std::size_t kLongestName = 30;      // a DOS 3.3 name; a ProDOS one has 15

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  const std::string name = size > 0 && (data[0] & 1) != 0 ? "input.dsk" : "input.po";
  const pelnor::testing::PeakAllocations peak;
  const bool recognised = pelnor::make::holds_disk_volume(file, name);
  const pelnor::make::SourceOutcome outcome = pelnor::make::read_disk_image(name, std::move(file));
  FUZZ_CHECK(peak.bytes() <= kPerInputByte * size + kFixed);
  if (!recognised) FUZZ_CHECK(!outcome.failures.empty());  // named as an image, it is a damaged one
  for (const pelnor::make::SourceFailure& failure : outcome.failures) {
    FUZZ_CHECK(!failure.what.empty() && !failure.reason.empty());
  }
  if (!outcome.failures.empty()) return 0;
  FUZZ_CHECK(!outcome.found.empty());
  FUZZ_CHECK(outcome.graphics.size() <= kGraphicsPerBlock * (size / kBlock));
  for (const pelnor::make::MadeGraphic& graphic : outcome.graphics) FUZZ_CHECK(graphic.name.size() <= kLongestName);
  return 0;
}
