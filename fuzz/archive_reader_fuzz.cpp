// Any bytes as a gzip file, a ZIP archive or whatever they unpack to (the
// input's first byte picks): the readers never read outside the input
// (ASan sees any such read), never give more than their limits, whatever
// the headers claim (an entry's declared sizes, a member's ISIZE, a
// directory pointing everywhere), and name what they leave out in text
// fit for a terminal; memory stays within the limits and a bound of the
// input.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "archive/gzip_member.hpp"
#include "archive/unpack.hpp"
#include "archive/zip_archive.hpp"
#include "fuzz_check.hpp"
#include "support/peak_allocations.hpp"

namespace archive = pelnor::archive;

namespace {

constexpr std::uint64_t kEntryLimit = 256 << 10;
constexpr std::uint64_t kTotalLimit = 1 << 20;

bool shown(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const pelnor::testing::PeakAllocations peak;
  switch (data[0] % 3) {
    case 0: {
      const archive::Gunzipped out = archive::gunzip(input, kEntryLimit, "the limit");
      FUZZ_CHECK(out.bytes.size() <= kEntryLimit);
      FUZZ_CHECK(out.problem.empty() || out.bytes.empty());
      FUZZ_CHECK(shown(out.problem));
      FUZZ_CHECK(peak.bytes() <= 3 * kEntryLimit + (64 << 10));
      break;
    }
    case 1: {
      const archive::ZipContents out = archive::read_zip(input, {kEntryLimit, kTotalLimit, "the limit"});
      std::uint64_t total = 0;
      for (const archive::ZipEntry& entry : out.entries) {
        FUZZ_CHECK(entry.bytes.size() <= kEntryLimit);
        total += entry.bytes.size();
      }
      FUZZ_CHECK(total <= kTotalLimit);
      for (const std::string& problem : out.problems) FUZZ_CHECK(shown(problem));
      // The entries kept, one being inflated (its room doubling), the names.
      FUZZ_CHECK(peak.bytes() <= kTotalLimit + 3 * kEntryLimit + 16 * input.size() + (64 << 10));
      break;
    }
    default: {
      const archive::Unpacked out =
          archive::unpack(archive::Bytes(input.begin(), input.end()), "F.gz", kEntryLimit, "the limit");
      std::uint64_t total = 0;
      for (const archive::Unpacked::File& file : out.files) {
        FUZZ_CHECK(file.bytes.size() <= std::max<std::uint64_t>(kEntryLimit, input.size()));
        total += file.bytes.size();
      }
      FUZZ_CHECK(total <= archive::kMostUnpacked + input.size());
      for (const std::string& problem : out.problems) FUZZ_CHECK(shown(problem));
    }
  }
  return 0;
}
