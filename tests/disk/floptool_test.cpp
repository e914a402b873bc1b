// An independent reader: MAME's floptool lists and extracts 800K and
// hard-disk ProDOS images (not 140K ones, and without file types), so it
// checks the names, lengths and bytes of what pelnor-disk writes. Skipped
// where floptool is not installed (scripts/install-deps installs it).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

const std::string kFloptool = PELNOR_FLOPTOOL;

// "dir  LIB" and "  file SET.A   0x2000" lines: two spaces of indent a level.
// floptool shows every entry slot of a directory block, the free ones as
// "file" with no name; those are passed over.
std::map<std::string, std::size_t> parse_listing(const std::string& text) {
  std::map<std::string, std::size_t> files;
  std::vector<std::string> dirs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    std::istringstream words(line.substr(indent));
    std::string kind, name, length;
    words >> kind >> name >> length;
    if ((kind != "dir" && kind != "file") || name.empty()) continue;
    dirs.resize(indent / 2);
    std::string path;
    for (const std::string& d : dirs) path += "/" + d;
    path += "/" + name;
    if (kind == "dir") dirs.push_back(name);
    else files[path] = length.rfind("0x", 0) == 0 ? std::stoul(length, nullptr, 16) : SIZE_MAX;
  }
  return files;
}

struct FloptoolCase {
  std::size_t graphics;
  const char* size;
  const char* image;
  std::vector<std::string> list;  // the floptool command and its format arguments
  std::vector<std::string> read;
  std::size_t read_every;         // read every n-th file back: floptool takes a third of a second a file
};

TEST(DiskFloptool, NamesLengthsAndBytesAgreeWithTheFolder) {
  if (kFloptool.empty() || !std::filesystem::exists(kFloptool)) GTEST_SKIP() << "floptool not installed";
  const FloptoolCase cases[] = {
      {30, "800k", "LIB.po", {"flopdir", "apple_gcr", "prodos"}, {"flopread", "apple_gcr", "prodos"}, 9},
      {10, "800k", "LIB.2mg", {"flopdir", "apple_2mg", "prodos"}, {"flopread", "apple_2mg", "prodos"}, 7},
      {291, "32m", "LIB.hdv", {"hddir", "prodos"}, {"hdread", "prodos"}, 150},
  };
  for (const FloptoolCase& c : cases) {
    SCOPED_TRACE(c.image);
    TempDir dir;
    write_named_library(dir / "LIB", c.graphics, 11);
    ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
    ASSERT_EQ(run_disk(dir.path(), {"--size", c.size, "-o", c.image, "LIB"}).status, 0);

    const std::map<std::string, Bytes> folder = tree_of(dir / "LIB");
    std::map<std::string, std::size_t> expected;
    for (const auto& [name, bytes] : folder) expected["/LIB/" + name] = bytes.size();
    std::vector<std::string> list_args = c.list;
    list_args.push_back(c.image);
    const ProgramRun listing = run_program(kFloptool, dir.path(), list_args);
    ASSERT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(parse_listing(listing.out), expected);

    std::size_t n = 0;
    for (const auto& [name, bytes] : folder) {
      if (n++ % c.read_every != 0) continue;
      std::vector<std::string> read_args = c.read;
      read_args.insert(read_args.end(), {c.image, "/LIB/" + name, "read.bin"});
      const ProgramRun read = run_program(kFloptool, dir.path(), read_args);
      ASSERT_EQ(read.status, 0) << name << ": " << read.err;
      EXPECT_EQ(read_file(dir / "read.bin"), bytes) << name;
    }
  }
}

}  // namespace
}  // namespace pelnor::testing
