// Converted folders written to images of each size and container and
// extracted again give exactly the folder's bytes; the check finds nothing
// and the listing shows each kind of file with its type and aux type.
#include <gtest/gtest.h>

#include "disk_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

struct RoundTrip {
  std::size_t graphics;
  const char* size;   // --size, or nullptr for auto
  const char* image;
  std::size_t blocks;
};

// Converts a library of `graphics` named graphics with pelnor into dir/LIB.
void convert(const TempDir& dir, std::size_t graphics) {
  write_named_library(dir / "LIB", graphics, static_cast<std::uint32_t>(graphics));
  ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
}

TEST(DiskRoundTrip, EverySizeAndContainerGivesTheFolderBack) {
  const RoundTrip cases[] = {
      {5, nullptr, "LIB.po", 280},       // auto picks the smallest that holds it
      {5, "140k", "SMALL.po", 280},
      {100, nullptr, "LIB.po", 1600},
      {40, "800k", "MID.2mg", 1600},
      {291, nullptr, "LIB.po", 65535},   // a full library needs a hard-disk image
      {291, "32m", "FULL.hdv", 65535},
      {20, "3000", "ODD.po", 3000},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.image + std::string(" ") + std::to_string(c.graphics));
    TempDir dir;
    convert(dir, c.graphics);
    std::vector<std::string> args{"LIB"};
    if (c.size != nullptr) args = {"--size", c.size, "-o", c.image, "LIB"};
    const ProgramRun write = run_disk(dir.path(), args);
    ASSERT_EQ(write.status, 0) << write.err;
    const std::size_t header = std::string(c.image).find(".2mg") != std::string::npos ? 64 : 0;
    EXPECT_EQ(std::filesystem::file_size(dir / c.image), header + c.blocks * kBlock);

    const ProgramRun check = run_disk(dir.path(), {"--check", c.image});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    const ProgramRun extract = run_disk(dir.path(), {"--extract", c.image, "out"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(tree_of(dir / "out" / "LIB"), tree_of(dir / "LIB"));
    EXPECT_EQ(entries_of(dir / "out"), std::vector<std::string>{"LIB"});
    // Again over the first extraction: without --overwrite every file is
    // kept and named; with it, replaced, not taken for a second name.
    const ProgramRun kept = run_disk(dir.path(), {"--extract", c.image, "out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("SET.A: exists, kept (--overwrite replaces it)\n"), std::string::npos) << kept.err;
    EXPECT_NE(kept.out.find(": 0 files extracted into out, "), std::string::npos) << kept.out;
    const ProgramRun again = run_disk(dir.path(), {"--extract", c.image, "out", "--overwrite"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(tree_of(dir / "out" / "LIB"), tree_of(dir / "LIB"));
  }
}

TEST(DiskRoundTrip, ListingShowsEachKindsTypeAndAux) {
  TempDir dir;
  convert(dir, 3);
  write_file(dir / "LIB" / "NOTES", Bytes(100, 'x'));
  // A coded bitmap can look like a copy: 576 bytes, ending in FF FF FF FF.
  write_file(dir / "LIB" / "LONG.RAX", Bytes(576, 0xFF));
  ASSERT_EQ(run_disk(dir.path(), {"LIB"}).status, 0);
  const ProgramRun list = run_disk(dir.path(), {"--list", "LIB.po"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto line_of = [&](const std::string& path) {
    const std::size_t at = list.out.find(path + " ");
    return at == std::string::npos ? std::string() : list.out.substr(at, list.out.find('\n', at) - at);
  };
  const struct {
    const char* path;
    const char* type_and_aux;
    const char* blocks_and_eof;
  } kinds[] = {
      {"/LIB/SET.A", "BIN $2000", "17     8192"},  // 16 data blocks and the index
      {"/LIB/G1", "BIN $5800", "3      576"},      // a picture copy
      {"/LIB/G1.RAG", "BIN $0000", "3      678"},
      {"/LIB/NOTES", "BIN $0000", "1      100"},
      {"/LIB/LONG.RAX", "BIN $0000", "3      576"},
      {"/LIB", "DIR $0000", "1      512"},        // header and 12 entries: one block
  };
  for (const auto& kind : kinds) {
    const std::string line = line_of(kind.path);
    EXPECT_NE(line.find(kind.type_and_aux), std::string::npos) << kind.path << ": " << line;
  }
  EXPECT_NE(line_of("/LIB/SET.A").find(kinds[0].blocks_and_eof), std::string::npos) << list.out;
  EXPECT_NE(line_of("/LIB/G1").find(kinds[1].blocks_and_eof), std::string::npos) << list.out;
  EXPECT_NE(line_of("/LIB").find(kinds[5].blocks_and_eof), std::string::npos) << list.out;
  EXPECT_EQ(list.out.rfind("/LIB: 280 blocks, ", 0), 0u) << list.out;
}

// CON is a legal ProDOS name, and the converter makes it from a graphic
// named "con"; on Windows it is the console, so extraction refuses it there
// and names it, and extracts it everywhere else.
TEST(DiskRoundTrip, DeviceNamesAreRefusedOnlyWhereTheHostKeepsThem) {
  TempDir dir;
  write_library(dir / "LIB", {Bytes(kRecord, 0x11), Bytes(kRecord, 0x22)}, {"con", "cat"});
  ASSERT_EQ(run_disk(dir.path(), {"LIB"}).status, 0);
  const ProgramRun extract = run_disk(dir.path(), {"--extract", "LIB.po", "out"});
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "LIB" / "CAT"));
#ifdef _WIN32
  EXPECT_EQ(extract.status, 1);
  EXPECT_NE(extract.err.find("CON: is a device name on this system"), std::string::npos) << extract.err;
#else
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(read_file(dir / "out" / "LIB" / "CON"), concat({Bytes(kRecord, 0x11), Bytes(4, 0xFF)}));
#endif
}

}  // namespace
}  // namespace pelnor::testing
