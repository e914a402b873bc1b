// Files other ProDOS tools write, on images this program wrote and another
// tool then added to (tests/disk/volume_editor): sparse files whose EOF runs
// past their allocation, forked files (storage type 5) with their resource
// forks extracted as AppleDouble `._NAME`, and a volume grown the way such
// tools grow one. Each run as a user would: the real program in a scratch
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fs/prodos/catalog.hpp"
#include "disk_support.hpp"
#include "reader_images.hpp"
#include "volume_editor.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kTotal = 1600;
constexpr const char* kDates = "  2026-01-31 14:05  2026-01-31 14:05";  // the editor's dates, as --list shows them

// Bytes that tell every block from every other: byte j of block b is b * 7 + j + seed.
Bytes patterned(std::size_t size, unsigned seed = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i / kBlock) * 7 + i % kBlock + seed);
  return bytes;
}

// The --list line of a file: its full pathname on the volume /READER
// padded to 32, type BIN, aux 0.
std::string list_line(const std::string& path, unsigned blocks, std::uint32_t eof) {
  char fields[64];
  std::snprintf(fields, sizeof fields, " BIN $0000 %6u %8u", blocks, eof);
  std::string line = "/READER" + path;
  line.resize(std::max<std::size_t>(line.size(), 32), ' ');
  return line + fields + kDates;
}

bool has_line(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

std::string check_ok(const std::string& image, std::uint32_t free, std::size_t files) {
  return image + ": /READER: " + std::to_string(kTotal) + " blocks, " + std::to_string(free) + " free, " +
         std::to_string(files) + " files: no problems found\n";
}

// A volume this program wrote: FILES holding F1, one byte.
VolumeEditor written() { return VolumeEditor(written_volume({Bytes{0x42}}, kTotal).blocks); }
std::uint16_t files_key(VolumeEditor& editor) {
  return disk::get16(editor.block(disk::kVolumeDirKey) + disk::entry_offset(1) + disk::entry::kKeyPointer);
}

TEST(DiskSparseFile, AnEofPastTheAllocationReadsAsZerosAndChecksClean) {
  VolumeEditor editor = written();
  const std::uint16_t dir = files_key(editor);
  // A seedling of 100 bytes whose EOF was set to the most ProDOS allows.
  const Bytes seed_data = patterned(100, 1);
  std::uint8_t* seed = editor.entry(editor.add_file(dir, "SEED", seed_data));
  disk::put24(seed + disk::entry::kEof, disk::kMaxEof);
  // A sapling of 10 blocks, its fourth a hole, with an EOF past 131,072.
  constexpr std::uint32_t kSapEof = 300000;
  Bytes sap_data = patterned(10 * kBlock, 2);
  std::uint8_t* sap = editor.entry(editor.add_file(dir, "SAP", sap_data));
  const std::uint16_t index = disk::get16(sap + disk::entry::kKeyPointer);
  const std::uint16_t hole = static_cast<std::uint16_t>(editor.block(index)[3] | editor.block(index)[256 + 3] << 8);
  editor.block(index)[3] = editor.block(index)[256 + 3] = 0;
  editor.release(hole);
  disk::put16(sap + disk::entry::kBlocksUsed, 10);  // the index and 9 data blocks
  disk::put24(sap + disk::entry::kEof, kSapEof);
  std::fill_n(sap_data.begin() + 3 * kBlock, kBlock, 0);

  TempDir dir_;
  write_file(dir_ / "IMG.po", editor.volume());
  const ProgramRun check = run_disk(dir_.path(), {"--check", "IMG.po"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.out, check_ok("IMG.po", editor.free_blocks(), 3));

  const ProgramRun list = run_disk(dir_.path(), {"--list", "IMG.po"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(has_line(list.out, list_line("/FILES/SEED", 1, disk::kMaxEof))) << list.out;
  EXPECT_TRUE(has_line(list.out, list_line("/FILES/SAP", 10, kSapEof))) << list.out;

  const ProgramRun extract = run_disk(dir_.path(), {"--extract", "IMG.po", "out"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(extract.out, "IMG.po: 3 files extracted into out\n");
  const std::map<std::string, Bytes> files = tree_of(dir_ / "out");
  const struct {
    const char* name;
    const Bytes& data;  // what its blocks hold; zeros after
    std::uint32_t eof;
  } expected[] = {{"FILES/SEED", seed_data, disk::kMaxEof}, {"FILES/SAP", sap_data, kSapEof}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const Bytes& got = files.at(e.name);
    ASSERT_EQ(got.size(), e.eof);
    EXPECT_TRUE(std::equal(e.data.begin(), e.data.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(e.data.size()), got.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// Sparse stretches come in pieces of at most 64 KiB, the data at the start
// as the block it lies in: a 16 MiB file read holds no more than that.
TEST(DiskSparseFile, ItsTailComesInBoundedPiecesOfZeros) {
  VolumeEditor editor = written();
  const Bytes data = patterned(kBlock, 3);
  std::uint8_t* e = editor.entry(editor.add_file(files_key(editor), "SEED", data));
  disk::put24(e + disk::entry::kEof, disk::kMaxEof);
  const disk::Catalog catalog = disk::read_catalog(editor.volume().data(), kTotal);
  ASSERT_TRUE(catalog.clean()) << catalog.problems.front().text;
  const disk::CatalogEntry& seed = catalog.entries.back();
  ASSERT_EQ(seed.path, "/FILES/SEED");
  std::size_t total = 0;
  std::size_t pieces = 0;
  bool tail_zeros = true;
  EXPECT_TRUE(disk::file_pieces(seed, editor.volume().data(), [&](const std::uint8_t* p, std::size_t length) {
    EXPECT_LE(length, std::size_t{64} * 1024);
    if (pieces++ == 0) {
      EXPECT_TRUE(std::equal(data.begin(), data.end(), p, p + length));
    } else {
      tail_zeros = tail_zeros && std::all_of(p, p + length, [](std::uint8_t b) { return b == 0; });
    }
    total += length;
    return true;
  }));
  EXPECT_EQ(total, disk::kMaxEof);
  EXPECT_TRUE(tail_zeros);
  EXPECT_EQ(pieces, 1 + (disk::kMaxEof - kBlock + 65535) / 65536);
}

// Finder information as a key block holds it: FInfo (type 1) with a file
// type and creator, FXInfo (type 2) of 16 bytes.
KeyBlockFinderInfo finder_entries(bool finfo, bool fxinfo, bool fxinfo_first = false) {
  KeyBlockFinderInfo info;
  std::uint8_t* first = info.bytes.data();
  std::uint8_t* second = info.bytes.data() + 18;
  if (fxinfo_first) std::swap(first, second);
  if (finfo) {
    first[0] = 18;
    first[1] = 1;
    const char kind[] = "TEXTpdos";
    std::copy_n(kind, 8, first + 2);
    first[10] = 0x01;  // Finder flags
  }
  if (fxinfo) {
    second[0] = 18;
    second[1] = 2;
    for (int i = 0; i < 16; ++i) second[2 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  return info;
}

// The AppleDouble head of a resource fork of `length` bytes, worked by hand.
Bytes apple_double_head(std::uint32_t length, const Bytes& finder_info) {
  Bytes head{0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};  // magic, version 2
  head.resize(head.size() + 16, 0);                              // filler
  const Bytes length_bytes{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  if (finder_info.empty()) {
    // One entry: the resource fork (id 2) at 26 + 12 = 38 ($26).
    head.insert(head.end(), {0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x26});
  } else {
    // Two: Finder information (id 9) at 26 + 24 = 50 ($32), 32 ($20) bytes,
    // then the resource fork at 82 ($52).
    head.insert(head.end(), {0x00, 0x02, 0, 0, 0, 0x09, 0, 0, 0, 0x32, 0, 0, 0, 0x20, 0, 0, 0, 0x02, 0, 0, 0, 0x52});
  }
  head.insert(head.end(), length_bytes.begin(), length_bytes.end());
  head.insert(head.end(), finder_info.begin(), finder_info.end());
  return head;
}

Bytes finfo_bytes() {
  Bytes b{'T', 'E', 'X', 'T', 'p', 'd', 'o', 's', 0x01};
  b.resize(16, 0);
  return b;
}
Bytes fxinfo_bytes() {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(0xA0 + i));
  return b;
}

TEST(DiskForkedFile, ListedCheckedAndExtractedWithItsResourceForkBesideIt) {
  const Bytes data = patterned(300, 4);  // a seedling
  const struct {
    const char* what;
    Bytes resource;
    KeyBlockFinderInfo finder;
    Bytes finder_info;  // the AppleDouble entry expected, empty for none
  } cases[] = {
      {"a sapling resource fork, both Finder entries", patterned(1000, 5), finder_entries(true, true),
       concat({finfo_bytes(), fxinfo_bytes()})},
      {"no Finder information", patterned(1000, 6), finder_entries(false, false), {}},
      {"FXInfo alone, in the first place", patterned(700, 7), finder_entries(false, true, true),
       concat({Bytes(16, 0), fxinfo_bytes()})},
      {"an empty resource fork: no ._NAME", {}, finder_entries(true, false), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VolumeEditor editor = written();
    editor.add_forked_file(files_key(editor), "FORKED", data, c.resource, c.finder);
    const unsigned resource_blocks = c.resource.size() <= kBlock ? 1 : 1 + (c.resource.size() + kBlock - 1) / kBlock;
    const unsigned blocks = 1 + 1 + resource_blocks;  // key block, data seedling, resource fork

    TempDir dir;
    write_file(dir / "IMG.po", editor.volume());
    const ProgramRun check = run_disk(dir.path(), {"--check", "IMG.po"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, check_ok("IMG.po", editor.free_blocks(), 2));

    const ProgramRun list = run_disk(dir.path(), {"--list", "IMG.po"});
    EXPECT_EQ(list.status, 0) << list.err;
    const std::string line =
        list_line("/FILES/FORKED", blocks, 300) + "  + " + std::to_string(c.resource.size()) + " resource";
    EXPECT_TRUE(has_line(list.out, line)) << list.out;

    const ProgramRun extract = run_disk(dir.path(), {"--extract", "IMG.po", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    std::map<std::string, Bytes> expected{{"FILES/F1", Bytes{0x42}}, {"FILES/FORKED", data}};
    if (!c.resource.empty()) {
      expected["FILES/._FORKED"] =
          concat({apple_double_head(static_cast<std::uint32_t>(c.resource.size()), c.finder_info), c.resource});
    }
    EXPECT_EQ(tree_of(dir / "out"), expected);
    EXPECT_EQ(extract.out, c.resource.empty() ? "IMG.po: 2 files extracted into out\n"
                                              : "IMG.po: 2 files extracted into out, 1 of them with a resource fork in "
                                                "._NAME\n");
  }
}

TEST(DiskForkedFile, BothForksMayBeTrees) {
  VolumeEditor editor = written();
  const Bytes data = patterned(140000, 8);
  const Bytes resource = patterned(135000, 9);
  editor.add_forked_file(files_key(editor), "BIG", data, resource, finder_entries(false, false));
  const disk::Catalog catalog = disk::read_catalog(editor.volume().data(), kTotal);
  ASSERT_TRUE(catalog.clean()) << catalog.problems.front().text;
  const disk::CatalogEntry& big = catalog.entries.back();
  EXPECT_EQ(big.data_fork.storage, disk::Storage::tree);
  EXPECT_EQ(disk::file_bytes(big, editor.volume().data()), data);
  EXPECT_EQ(disk::file_bytes(big, editor.volume().data(), disk::Fork::resource), resource);
}

// The forked file FORKED in FILES: key block, data fork seedling, resource
// fork sapling of 1000 bytes (index, two data blocks).
struct ForkedImage {
  VolumeEditor editor = written();
  EntryPlace place;
  std::uint16_t key = 0;
  ForkedImage() {
    place = editor.add_forked_file(files_key(editor), "FORKED", patterned(300), patterned(1000, 1),
                                   finder_entries(true, true));
    key = disk::get16(editor.entry(place) + disk::entry::kKeyPointer);
  }
  std::uint8_t* mini(std::size_t offset) { return editor.block(key) + offset; }
  std::uint16_t resource_index() { return disk::get16(mini(disk::extended::kResourceFork + 1)); }
};

TEST(DiskForkedFile, DamageInAForkIsReportedWithItsPathAndTheFileLeftOut) {
  const struct {
    const char* what;
    std::function<void(ForkedImage&)> patch;
    std::string message;
  } cases[] = {
      {"a resource fork pointer past the volume",
       [](ForkedImage& f) {
         f.editor.block(f.resource_index())[1] = 0xE8;  // its second data block 65000 ($FDE8)
         f.editor.block(f.resource_index())[257] = 0xFD;
       },
       "/FILES/FORKED: resource fork data block 65000 lies past the end of the volume (1600 blocks)"},
      {"a data fork key block past the volume", [](ForkedImage& f) { disk::put16(f.mini(1), 60000); },
       "/FILES/FORKED: data fork key block 60000 lies past the end of the volume (1600 blocks)"},
      {"a resource fork of storage type 4",
       [](ForkedImage& f) { *f.mini(disk::extended::kResourceFork) = 0x04; },
       "/FILES/FORKED: resource fork: storage type $04 is not a seedling, sapling or tree"},
      {"a data fork in another file's block",
       [](ForkedImage& f) {
         disk::put16(f.mini(1), disk::get16(f.editor.block(files_key(f.editor)) + disk::entry_offset(1) + 0x11));
       },
       "/FILES/FORKED: data fork key block " + std::to_string(written_volume({Bytes{0x42}}, kTotal).dir_key + 1) +
           " is already used by /FILES/F1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForkedImage image;
    c.patch(image);
    TempDir dir;
    write_file(dir / "IMG.po", image.editor.volume());
    const ProgramRun check = run_disk(dir.path(), {"--check", "IMG.po"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("pelnor-disk: IMG.po: " + c.message + "\n"), std::string::npos) << check.err;
    const ProgramRun extract = run_disk(dir.path(), {"--extract", "IMG.po", "out"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.err.find(c.message), std::string::npos) << extract.err;
    EXPECT_EQ(tree_of(dir / "out"), (std::map<std::string, Bytes>{{"FILES/F1", Bytes{0x42}}}));
  }
}

// Only a pointer is wrong: every other block of the file is still claimed,
// so the bitmap agrees and the one problem is all --check says.
TEST(DiskForkedFile, APointerOutsideTheVolumeIsTheOnlyProblemSaid) {
  ForkedImage image;
  image.editor.block(image.resource_index())[1] = 0xE8;
  image.editor.block(image.resource_index())[257] = 0xFD;
  const std::uint16_t lost = static_cast<std::uint16_t>(image.resource_index() + 2);  // the block it pointed at
  image.editor.release(lost);
  TempDir dir;
  write_file(dir / "IMG.po", image.editor.volume());
  const ProgramRun check = run_disk(dir.path(), {"--check", "IMG.po"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "pelnor-disk: IMG.po: /FILES/FORKED: resource fork data block 65000 lies past the end of the "
                       "volume (1600 blocks)\n");
}

TEST(DiskForkedFile, BookkeepingThatDisagreesIsAnInconsistency) {
  const struct {
    const char* what;
    std::function<void(ForkedImage&)> patch;
    const char* message;
  } cases[] = {
      {"the entry's blocks_used", [](ForkedImage& f) { disk::put16(f.editor.entry(f.place) + 0x13, 4); },
       "/FILES/FORKED: blocks_used says 4, the file has 5"},
      {"the resource fork's blocks_used", [](ForkedImage& f) { disk::put16(f.mini(0x100 + 3), 9); },
       "/FILES/FORKED: resource fork: blocks_used says 9, the fork has 3"},
      {"a sparse first block of the resource fork",
       [](ForkedImage& f) {
         const std::uint16_t first = f.editor.block(f.resource_index())[0] |
                                     f.editor.block(f.resource_index())[256] << 8;
         f.editor.block(f.resource_index())[0] = f.editor.block(f.resource_index())[256] = 0;
         f.editor.release(first);
         disk::put16(f.mini(0x100 + 3), 2);
         disk::put16(f.editor.entry(f.place) + 0x13, 4);
       },
       "/FILES/FORKED: resource fork: its first data block is sparse"},
      {"a resource fork block marked free", [](ForkedImage& f) { f.editor.release(f.resource_index()); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForkedImage image;
    c.patch(image);
    TempDir dir;
    write_file(dir / "IMG.po", image.editor.volume());
    const ProgramRun check = run_disk(dir.path(), {"--check", "IMG.po"});
    EXPECT_EQ(check.status, 1);
    const std::string message = *c.message != 0 ? c.message
                                                : "block " + std::to_string(image.resource_index()) +
                                                      " is used but marked free";
    EXPECT_EQ(check.err, "pelnor-disk: IMG.po: " + message + "\n");
  }
}

#ifndef _WIN32
// The `._NAME` file is made like any extracted file: kept when there unless
// --overwrite, never written through a link or in a folder's place.
TEST(DiskForkedFile, ItsResourceForkFileKeepsTheExtractionRules) {
  ForkedImage image;
  const Bytes mine{'m', 'i', 'n', 'e'};
  const struct {
    const char* what;
    std::function<void(const fs::path& files, const fs::path& outside)> stage;
    bool overwrite;
    const char* err;  // after "DIR/FILES/._FORKED: "; "" for none
    bool mine_stays;  // ._FORKED still holds what was there
  } cases[] = {
      {"a file there, kept", [&](const fs::path& files, const fs::path&) { write_file(files / "._FORKED", mine); },
       false, "exists, kept (--overwrite replaces it)", true},
      {"a file there, replaced", [&](const fs::path& files, const fs::path&) { write_file(files / "._FORKED", mine); },
       true, "", false},
      {"a link to a file outside",
       [](const fs::path& files, const fs::path& outside) { fs::create_symlink(outside, files / "._FORKED"); }, true,
       "is in the way: not a plain file", false},
      {"a folder", [](const fs::path& files, const fs::path&) { fs::create_directory(files / "._FORKED"); }, true,
       "is in the way: not a plain file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "IMG.po", image.editor.volume());
    write_file(dir / "outside", mine);
    fs::create_directories(dir / "out" / "FILES");
    c.stage(dir / "out" / "FILES", dir / "outside");
    std::vector<std::string> args{"--extract", "IMG.po", "out"};
    if (c.overwrite) args.push_back("--overwrite");
    const ProgramRun run = run_disk(dir.path(), args);
    const std::string shown = (fs::path("out") / "FILES" / "._FORKED").string();
    EXPECT_EQ(run.status, *c.err == 0 ? 0 : 1);
    EXPECT_EQ(run.err, *c.err == 0 ? std::string() : "pelnor-disk: " + shown + ": " + c.err + "\n");
    EXPECT_EQ(read_file(dir / "outside"), mine);                        // never written through
    EXPECT_EQ(read_file(dir / "out" / "FILES" / "FORKED"), patterned(300));  // the data fork, whatever befell ._NAME
    if (c.mine_stays) {
      EXPECT_EQ(read_file(dir / "out" / "FILES" / "._FORKED"), mine);
    }
    if (c.overwrite && *c.err == 0) {
      EXPECT_EQ(read_file(dir / "out" / "FILES" / "._FORKED"),
                concat({apple_double_head(1000, concat({finfo_bytes(), fxinfo_bytes()})), patterned(1000, 1)}));
    }
  }
}
#endif

// Another tool adds to one of our images: a subdirectory grown to two
// blocks by a chained block, holding 15 entries (a tree of 140,000 bytes
// among them, a forked file and a subdirectory), and a file put into our
// own FILES; every block taken from the lowest free ones. A healthy volume:
// --check finds nothing, --list and --extract see everything.
TEST(DiskForeignAdditions, AVolumeAnotherToolAddedToChecksCleanAndReadsWhole) {
  VolumeEditor editor = written();
  std::map<std::string, Bytes> expected{{"FILES/F1", Bytes{0x42}}};
  const std::uint16_t added = editor.add_subdirectory(disk::kVolumeDirKey, "ADDED");
  for (int i = 1; i <= 12; ++i) {
    const Bytes data = patterned(static_cast<std::size_t>(i) * 150, static_cast<unsigned>(i));
    editor.add_file(added, "A" + std::to_string(i), data);
    expected["ADDED/A" + std::to_string(i)] = data;
  }
  const Bytes tree = patterned(140000, 40);
  editor.add_file(added, "TREE", tree);
  expected["ADDED/TREE"] = tree;
  editor.add_forked_file(added, "FORKED", patterned(10), patterned(600, 41), finder_entries(true, false));
  expected["ADDED/FORKED"] = patterned(10);
  expected["ADDED/._FORKED"] = concat({apple_double_head(600, concat({finfo_bytes(), Bytes(16, 0)})),
                                       patterned(600, 41)});
  const std::uint16_t deeper = editor.add_subdirectory(added, "DEEPER");
  editor.add_file(deeper, "D1", patterned(5000, 42));
  expected["ADDED/DEEPER/D1"] = patterned(5000, 42);
  editor.add_file(files_key(editor), "LATE", patterned(2000, 43));
  expected["FILES/LATE"] = patterned(2000, 43);
  const std::uint8_t* named = editor.block(disk::kVolumeDirKey) + disk::entry_offset(2);  // ADDED's entry
  ASSERT_EQ(disk::get16(named + disk::entry::kBlocksUsed), 2u);
  ASSERT_EQ(disk::get24(named + disk::entry::kEof), 1024u);

  TempDir dir;
  write_file(dir / "IMG.po", editor.volume());
  const ProgramRun check = run_disk(dir.path(), {"--check", "IMG.po"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.out, check_ok("IMG.po", editor.free_blocks(), 17));  // all but the directories, ._FORKED aside

  const ProgramRun list = run_disk(dir.path(), {"--list", "IMG.po"});
  EXPECT_EQ(list.status, 0) << list.err;
  for (const auto& [path, bytes] : expected) {
    if (path.find("._") != std::string::npos) continue;
    EXPECT_NE(list.out.find("\n/READER/" + path + " "), std::string::npos) << path << "\n" << list.out;
  }
  EXPECT_TRUE(has_line(list.out, list_line("/ADDED/TREE", 277, 140000))) << list.out;  // 274 data, 2 index, master

  const ProgramRun extract = run_disk(dir.path(), {"--extract", "IMG.po", "out"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(tree_of(dir / "out"), expected);
}

}  // namespace
}  // namespace pelnor::testing
