// Any bytes as a Binary II archive or as one Squeezed file. The first byte
// picks: even, the rest is an archive (its first header's signature and ID
// byte put right, so that the files behind it are looked at); odd, the rest
// is a Squeezed file, unsqueezed with a cap of 1 MiB. The readers never read
// outside the input (ASan sees any such read); a Squeezed file gives at
// most its cap, or a problem and nothing; an archive gives no more than
// kMostFromArchive bytes of files, and memory stays within a bound of that cap
// and of the input.
#include <cstdint>
#include <vector>

#include "archive/binary2_archive.hpp"
#include "archive/squeeze.hpp"
#include "fuzz_check.hpp"
#include "support/peak_allocations.hpp"

namespace archive = pelnor::archive;

namespace {

constexpr std::size_t kPerInputByte = 4;
constexpr std::size_t kFixed = 3 * archive::kMostFromArchive + (1u << 20);
constexpr std::size_t kSqueezeCap = std::size_t{1} << 20;

void fuzz_archive(std::vector<std::uint8_t> file) {
  if (file.size() >= archive::kBinary2Header) {
    file[0] = 0x0A;
    file[1] = 0x47;
    file[2] = 0x4C;
    file[18] = 0x02;
  }
  const pelnor::testing::PeakAllocations peak;
  const archive::NufxArchive read = archive::read_binary2(file);
  FUZZ_CHECK(read.found == archive::is_binary2(file));
  std::size_t given = 0;
  for (const archive::ArchivedFile& entry : read.files) given += entry.data.size() + entry.resource.size();
  FUZZ_CHECK(given <= archive::kMostFromArchive);
  for (const std::string& problem : read.problems) FUZZ_CHECK(!problem.empty());
  FUZZ_CHECK(peak.bytes() <= kPerInputByte * file.size() + kFixed);
}

void fuzz_squeezed(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> packed(data, data + size);
  const pelnor::testing::PeakAllocations peak;
  const archive::Expanded out = archive::unsqueeze(packed, kSqueezeCap);
  FUZZ_CHECK(out.problem.empty() || out.bytes.empty());
  FUZZ_CHECK(out.bytes.size() <= kSqueezeCap);
  FUZZ_CHECK(peak.bytes() <= 4 * kSqueezeCap + kPerInputByte * size + (1u << 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0)
    fuzz_archive(std::vector<std::uint8_t>(data + 1, data + size));
  else
    fuzz_squeezed(data + 1, size - 1);
  return 0;
}
