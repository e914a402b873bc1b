// Whole runs of pelnor-disk on DOS 3.3 disks: --dos33 from libraries and
// folders, --only, --split, the containers, the limits refused before
// writing, and --list, --check and --extract on our disks and on disks
// made by hand as other tools make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "fs/dos33/catalog.hpp"
#include "disk/extract.hpp"
#include "disk/options.hpp"
#include "media/sector_order.hpp"
#include "../../disk/disk_support.hpp"
#include "hand_disk.hpp"

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;
namespace fs = std::filesystem;

// The converter's own folder for a library, made by pelnor in a folder of
// its own (so that pelnor-disk never sees the folder as its SOURCE).
std::map<std::string, Bytes> converted(const fs::path& base, std::size_t count, std::uint32_t seed) {
  const fs::path where = base.parent_path() / "converted";
  fs::create_directories(where);
  write_named_library(where / "LIB", count, seed);
  EXPECT_EQ(run_pelnor(where, {"LIB"}).status, 0);
  return tree_of(where / "LIB");
}

// Told apart here from the output-file table of the README, not by the program's code.
std::string kind_of(const std::string& name, const Bytes& bytes) {
  const auto ends = [&](const char* tail) { return name.size() > 4 && name.substr(name.size() - 4) == tail; };
  if (bytes.size() == 8192 && name.size() == 5 && name.rfind("SET.", 0) == 0) return "sheets";
  if (ends(".RAG") || ends(".RAX")) return "bitmaps";
  if (bytes.size() == 576 && std::all_of(bytes.end() - 4, bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) {
    return "copies";
  }
  return "other";
}

std::map<std::string, Bytes> of_kinds(const std::map<std::string, Bytes>& files, const std::set<std::string>& kinds) {
  std::map<std::string, Bytes> out;
  for (const auto& [name, bytes] : files) {
    if (kinds.count(kind_of(name, bytes)) != 0) out[name] = bytes;
  }
  return out;
}

// An image of any container, its DOS 3.3 disk in DOS order.
Bytes dos_sectors_of(const fs::path& image) {
  Bytes file = read_file(image);
  if (image.extension() == ".2mg") file.erase(file.begin(), file.begin() + 64);
  if (image.extension() == ".po") file = disk::prodos_to_dos_order(file.data(), 35);
  return file;
}

std::map<std::string, Bytes> extracted(const fs::path& dir, const std::string& image, const std::string& into) {
  const ProgramRun run = run_disk(dir, {"--extract", image, into});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return tree_of(dir / into);
}

TEST(DiskDos33Command, ALibraryBecomesAPrintShopDiskOfExactlyTheConvertersCopies) {
  TempDir dir;
  const std::map<std::string, Bytes> copies = of_kinds(converted(dir / "LIB", 30, 33), {"copies"});
  ASSERT_EQ(copies.size(), 30u);
  write_named_library(dir / "LIB", 30, 33);
  const ProgramRun run = run_disk(dir.path(), {"--dos33", "LIB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LIB.dsk: DOS 3.3 volume 254, 30 files, 120 sectors used, 408 free\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(extracted(dir.path(), "LIB.dsk", "OUT"), copies);
  // Each a B file at $5800 of 576 bytes, its four-byte header before the copy.
  const Bytes image = read_file(dir / "LIB.dsk");
  const d33::Catalog catalog = d33::read_catalog(image);
  EXPECT_TRUE(catalog.clean());
  ASSERT_EQ(catalog.entries.size(), 30u);
  for (const d33::Entry& e : catalog.entries) {
    EXPECT_EQ(e.type_letter, 'B') << e.name;
    EXPECT_EQ(e.address, 0x5800) << e.name;
    EXPECT_EQ(e.length, 576) << e.name;
    EXPECT_EQ(e.sectors, 4) << e.name;
    Bytes stored = d33::stored_bytes(e, image);
    ASSERT_GE(stored.size(), 580u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{0x00, 0x58, 0x40, 0x02})) << e.name;
    EXPECT_EQ(Bytes(stored.begin() + 4, stored.begin() + 580), copies.at(e.name)) << e.name;
  }
}

// The order follows the name as for ProDOS images; every container holds
// the same disk and reads back the same, and --volume gives its number.
TEST(DiskDos33Command, EveryContainerHoldsTheSameDisk) {
  TempDir dir;
  write_named_library(dir / "LIB", 12, 5);
  const std::vector<std::string> names{"D.dsk", "D.do", "D.po", "D.2mg"};
  for (const std::string& name : names) {
    const ProgramRun run = run_disk(dir.path(), {"--dos33", "--volume", "7", "-o", name, "LIB"});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
  }
  const Bytes dos = read_file(dir / "D.dsk");
  const d33::Catalog catalog = d33::read_catalog(dos);
  EXPECT_EQ(catalog.volume, 7);
  EXPECT_TRUE(catalog.clean());
  EXPECT_EQ(read_file(dir / "D.do"), dos);
  EXPECT_EQ(read_file(dir / "D.po"), disk::dos_to_prodos_order(dos.data(), 35));
  const Bytes two = read_file(dir / "D.2mg");
  ASSERT_EQ(two.size(), 64 + dos.size());
  EXPECT_EQ(Bytes(two.begin(), two.begin() + 4), (Bytes{'2', 'I', 'M', 'G'}));
  EXPECT_EQ(disk::get32(two.data() + 0x0C), 0u) << "format 0: DOS order";
  EXPECT_EQ(Bytes(two.begin() + 64, two.end()), dos);
  const std::map<std::string, Bytes> first = extracted(dir.path(), "D.dsk", "OUT.dsk");
  EXPECT_EQ(first.size(), 12u);
  for (const std::string& name : names) {
    EXPECT_EQ(dos_sectors_of(dir / name), dos) << name;
    EXPECT_EQ(extracted(dir.path(), name, "OUT" + name), first) << name;
    const ProgramRun check = run_disk(dir.path(), {"--check", name});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, name + ": DOS 3.3 volume 7: 560 sectors, 480 free, 12 files: no problems found\n");
  }
}

// Two SOURCEs, a library and a folder, share one catalog: a name taken
// twice gets a number before its extension. Each --only gives exactly its
// kinds, at their addresses.
TEST(DiskDos33Command, OnlyChoosesTheKindsAndEachKindHasItsAddress) {
  TempDir dir;
  std::map<std::string, Bytes> all = converted(dir / "LIB", 10, 8);
  write_named_library(dir / "LIB", 10, 8);
  fs::create_directory(dir / "EXTRA");
  write_file(dir / "EXTRA" / "NOTES.TXT", Bytes(300, 'n'));
  write_file(dir / "EXTRA" / "SET.A", Bytes(100, 's'));  // not a sheet by its size: taken as SET.2.A
  all["NOTES.TXT"] = Bytes(300, 'n');
  const struct {
    const char* only;  // nullptr: the default
    std::set<std::string> kinds;
  } cases[] = {
      {nullptr, {"copies"}},
      {"sheets", {"sheets"}},
      {"copies", {"copies"}},
      {"bitmaps", {"bitmaps"}},
      {"other", {"other"}},
      {"sheets,bitmaps", {"sheets", "bitmaps"}},
      {"sheets,copies,bitmaps,other", {"sheets", "copies", "bitmaps", "other"}},
  };
  const std::map<std::string, std::uint16_t> address{{"sheets", 0x2000}, {"copies", 0x5800}, {"bitmaps", 0}, {"other", 0}};
  for (const auto& c : cases) {
    const std::string label = c.only ? c.only : "(default)";
    SCOPED_TRACE(label);
    std::vector<std::string> args{"--dos33", "-o", "K.dsk", "LIB", "EXTRA"};
    if (c.only) args.insert(args.begin(), {"--only", c.only});
    const ProgramRun run = run_disk(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, Bytes> expected = of_kinds(all, c.kinds);
    if (c.kinds.count("other") != 0) {
      // Renamed only when the library's own SET.A is taken too.
      const bool renamed = c.kinds.count("sheets") != 0;
      expected[renamed ? "SET.2.A" : "SET.A"] = Bytes(100, 's');
      EXPECT_EQ(run.out.find("EXTRA/SET.A -> SET.2.A\n") != std::string::npos, renamed) << run.out;
    }
    fs::remove_all(dir / "OUT");
    EXPECT_EQ(extracted(dir.path(), "K.dsk", "OUT"), expected);
    const Bytes image = read_file(dir / "K.dsk");
    for (const d33::Entry& e : d33::read_catalog(image).entries) {
      const Bytes contents = d33::file_contents(e, image);
      const bool extra = contents == Bytes(100, 's');
      EXPECT_EQ(e.address, address.at(extra ? "other" : kind_of(e.name, contents))) << e.name;
    }
  }
  // For a ProDOS volume too, where the default is every kind.
  ASSERT_EQ(run_disk(dir.path(), {"--only", "bitmaps", "-o", "P.po", "LIB"}).status, 0);
  const ReadBack back = read_back(dir / "P.po");
  std::set<std::string> names;
  for (const auto& [path, bytes] : catalog_files(back)) names.insert(path.substr(path.rfind('/') + 1));
  std::set<std::string> bitmaps;
  for (const auto& [name, bytes] : of_kinds(all, {"bitmaps"})) bitmaps.insert(name);
  EXPECT_EQ(names, bitmaps);
  EXPECT_EQ(bitmaps.size(), 20u);
}

TEST(DiskDos33Command, WrongCommandLinesAreRefusedWithTheUsage) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--dos33", "--volume", "0", "LIB"}, "--volume takes a number from 1 to 254 with --dos33, not \"0\""},
      {{"--dos33", "--volume", "255", "LIB"}, "--volume takes a number from 1 to 254 with --dos33, not \"255\""},
      {{"--dos33", "--volume", "ART", "LIB"}, "--volume takes a number from 1 to 254 with --dos33, not \"ART\""},
      {{"--dos33", "--volume=", "LIB"}, "--volume takes a number from 1 to 254 with --dos33, not \"\""},
      {{"--dos33", "--size", "800k", "LIB"}, "--size: a DOS 3.3 disk is 140K; with --dos33 only --size 140k is taken"},
      {{"--only", "pictures", "LIB"},
       "--only pictures: 'pictures' is no kind; the kinds are sheets, copies, bitmaps and other, comma-separated"},
      {{"--only", "copies,", "LIB"},
       "--only copies,: an empty kind; the kinds are sheets, copies, bitmaps and other, comma-separated"},
      {{"--list", "X.dsk", "--dos33"}, "--dos33: only when writing an image"},
      {{"--list", "X.dsk", "--only", "copies"}, "--only: only when writing an image"},
      {{"--dos33=1", "LIB"}, "--dos33: takes no value"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ProgramRun run = run_disk(dir.path(), c.args);
    EXPECT_EQ(run.status, disk::kUsageStatus) << c.reason;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "pelnor-disk: " + std::string(c.reason));
    EXPECT_NE(run.err.find("Usage: "), std::string::npos) << c.reason;
  }
  EXPECT_TRUE(entries_of(dir.path()).empty());
  // 140k is the one size taken, and --split needs no size.
  write_named_library(dir / "LIB", 3, 1);
  EXPECT_EQ(run_disk(dir.path(), {"--dos33", "--size", "140k", "--split", "LIB"}).status, 0);
  EXPECT_TRUE(fs::exists(dir / "LIB.1.dsk"));
}

// 291 graphics, the most one run converts: 105 copies a disk by the
// catalog, and each set's nine (or six) whole on one disk, so eleven sets
// (99 copies) on the first, then eleven with X and Y of six, then the last
// ten: three disks, each complete, read back exactly.
TEST(DiskDos33Split, A291GraphicLibraryBecomesThreeCompleteDisks) {
  TempDir dir;
  const std::map<std::string, Bytes> copies = of_kinds(converted(dir / "LIB", 291, 291), {"copies"});
  ASSERT_EQ(copies.size(), 291u);
  write_named_library(dir / "LIB", 291, 291);
  const ProgramRun refused = run_disk(dir.path(), {"--dos33", "LIB"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "pelnor-disk: LIB.dsk: needs 291 files in 1164 sectors; a DOS 3.3 disk holds 105 files and "
                         "528 sectors: use --split for several disks\n");
  EXPECT_FALSE(fs::exists(dir / "LIB.dsk"));
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_disk(dir.path(), {"--dos33", "--split", "LIB"});
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.status, 0) << run.err;
  RecordProperty("seconds", std::to_string(took));
  EXPECT_NE(run.out.find("LIB.1.dsk: DOS 3.3 volume 254, 99 files, G1 to G99, 396 sectors used, 132 free\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LIB.2.dsk: DOS 3.3 volume 254, 102 files, G100 to G201, 408 sectors used, 120 free\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LIB.3.dsk: DOS 3.3 volume 254, 90 files, G202 to G291, 360 sectors used, 168 free\n"),
            std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir / "LIB.4.dsk"));
  std::map<std::string, Bytes> back;
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "LIB." + std::to_string(k) + ".dsk";
    const ProgramRun check = run_disk(dir.path(), {"--check", name});
    EXPECT_EQ(check.status, 0) << check.err;
    for (const auto& [file, bytes] : extracted(dir.path(), name, "OUT" + std::to_string(k))) {
      EXPECT_TRUE(back.emplace(file, bytes).second) << file << " on two disks";
    }
  }
  EXPECT_EQ(back, copies);
}

// 105 files fit, 106 do not; 15 files of 34 sectors fit, 16 do not: each
// refused before anything is written, with the numbers, an earlier image
// left as it was.
TEST(DiskDos33Command, AFullCatalogAndAFullDiskAreRefusedBeforeWriting) {
  const struct {
    std::size_t files;
    std::size_t size;
    const char* refusal;  // nullptr: written
  } cases[] = {
      {105, 1, nullptr},
      {106, 1, "106 files in 212 sectors"},
      {15, 8192, nullptr},
      {16, 8192, "16 files in 544 sectors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files of " + std::to_string(c.size));
    TempDir dir;
    fs::create_directory(dir / "F");
    for (std::size_t i = 0; i < c.files; ++i) write_file(dir / "F" / ("F" + std::to_string(i)), Bytes(c.size, 7));
    write_file(dir / "F.dsk", earlier_image('o', true));
    const ProgramRun run = run_disk(dir.path(), {"--dos33", "--only", "other", "F"});
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(d33::read_catalog(read_file(dir / "F.dsk")).entries.size(), c.files);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelnor-disk: F.dsk: needs " + std::string(c.refusal) +
                           "; a DOS 3.3 disk holds 105 files and 528 sectors: use --split for several disks\n");
    EXPECT_EQ(read_file(dir / "F.dsk"), earlier_image('o', true));
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"F", "F.dsk"})) << "no temporary file left";
  }
}

// A disk as other tools leave one: a locked B file, a text file, an
// Applesoft program and a deleted file (its sectors given back).
HandDisk others_disk() {
  HandDisk disk;
  disk.put_file(0, "PIC", 0x84, {18, 15}, {{18, 14}, {18, 13}, {18, 12}}, binary_stored(0x5800, counting(576)));
  disk.put_file(1, "NOTE", 0x00, {19, 15}, {{19, 14}}, {0xC8, 0xC9, 0x8D, 0x00, 0x41});
  disk.put_file(2, "HELLO PROGRAM", 0x02, {20, 15}, {{20, 14}}, {0x03, 0x00, 0x01, 0x02, 0x03, 0x99});
  disk.put_file(3, "OLD", 0x04, {21, 15}, {{21, 14}}, binary_stored(0x0300, counting(10)));
  std::uint8_t* old = disk.entry(3);
  old[0x20] = old[0];  // the track kept in the name's last byte
  old[0] = 0xFF;
  disk.mark_free({21, 15});
  disk.mark_free({21, 14});
  return disk;
}

TEST(DiskDos33Command, ListShowsEveryEntryAndCheckFindsNothingWrong) {
  TempDir dir;
  write_file(dir / "O.dsk", others_disk().image);
  const ProgramRun list = run_disk(dir.path(), {"--list", "O.dsk"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_EQ(list.out,
            "DOS 3.3 volume 254: 560 sectors, 520 free\n"
            "name                           type flags   sectors  address length\n"
            "PIC                            B    locked        4  $5800      576\n"
            "NOTE                           T                  2\n"
            "HELLO PROGRAM                  A                  2               3\n"
            "OLD                            B    deleted       2\n");
  const ProgramRun check = run_disk(dir.path(), {"--check", "O.dsk"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "O.dsk: DOS 3.3 volume 254: 560 sectors, 520 free, 3 files: no problems found\n");
  // The contents as DOS's commands give them; the deleted file is not extracted.
  EXPECT_EQ(extracted(dir.path(), "O.dsk", "OUT"),
            (std::map<std::string, Bytes>{{"PIC", counting(576)}, {"NOTE", {0xC8, 0xC9, 0x8D}},
                                          {"HELLO PROGRAM", {0x01, 0x02, 0x03}}}));
}

// Some of the reader's damage, through the program: each said as
// "IMAGE: text", status 1; the damaged file left out of the extraction.
TEST(DiskDos33Command, CheckAndExtractSayTheDamage) {
  const struct {
    const char* fault;
    void (*patch)(HandDisk&);
    const char* message;
    bool extracts_pic;
  } cases[] = {
      {"catalog loop", [](HandDisk& d) { d.sector({17, 14})[2] = 15; }, "the catalog: its chain loops back to track 17 sector 15", true},
      {"shared sector", [](HandDisk& d) { d.sector({19, 15})[0x0C] = 18, d.sector({19, 15})[0x0D] = 14; },
       "NOTE: data sector track 18 sector 14 is already used by PIC", true},
      {"T/S list outside", [](HandDisk& d) { d.entry(0)[0] = 40; },
       "PIC: T/S list sector track 40 sector 15 lies outside the disk (35 tracks of 16 sectors)", false},
      {"used but free", [](HandDisk& d) { d.mark_free({18, 13}); }, "track 18 sector 13 is used but marked free", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    HandDisk disk = others_disk();
    c.patch(disk);
    write_file(dir / "B.dsk", disk.image);
    const ProgramRun check = run_disk(dir.path(), {"--check", "B.dsk"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("pelnor-disk: B.dsk: " + std::string(c.message) + "\n"), std::string::npos) << check.err;
    EXPECT_EQ(check.out, "");
    const ProgramRun extract = run_disk(dir.path(), {"--extract", "B.dsk", "OUT"});
    EXPECT_EQ(fs::exists(dir / "OUT" / "PIC"), c.extracts_pic);
    if (c.extracts_pic) {
      EXPECT_EQ(read_file(dir / "OUT" / "PIC"), counting(576));
    }
  }
}

// A name's bytes as DOS writes them: bit 7 on in every byte.
std::string as_stored(std::string_view name) {
  std::string stored;
  for (const char c : name) stored += static_cast<char>(c | 0x80);
  return stored;
}

TEST(DiskDos33Extract, NamesAHostCannotHoldAreMadeSafeOneToOne) {
  const struct {
    std::string stored;
    const char* host;
  } cases[] = {
      {as_stored("PIC"), "PIC"},           {as_stored("A/B"), "A%2FB"},        {as_stored("C:\\D"), "C%3A%5CD"},
      {as_stored(".HIDDEN"), "%2EHIDDEN"}, {as_stored(".."), "%2E%2E"},         {as_stored("TRAIL."), "TRAIL%2E"},
      {as_stored("50%"), "50%25"},         {as_stored("WHY?*"), "WHY%3F%2A"},
      {as_stored("\"<|>\""), "%22%3C%7C%3E%22"}, {as_stored("BELL\x07"), "BELL%07"}, {"", "%"},
      {as_stored("A.B C"), "A.B C"},
      // Bytes stored with bit 7 off: DOS shows them as the same characters,
      // so they are marked apart, "%%" and the byte as stored.
      {as_stored("A") + "B", "A%%42"},     {"\x01" + as_stored("X"), "%%01X"},
      {as_stored("CAT") + "\x20\x20", "CAT%%20%%20"}, {std::string("%", 1), "%%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(disk::dos33_host_name(c.stored), c.host) << c.stored;
}

// Names DOS shows alike, one with a byte's bit 7 off or padded with plain
// spaces: each comes out as a file of its own, none refused.
TEST(DiskDos33Extract, NamesThatDifferOnlyInBit7OrPaddingAllArrive) {
  TempDir dir;
  HandDisk disk;
  disk.put_file(0, "CAT", 0x04, {18, 15}, {{18, 14}}, binary_stored(0, {1}));
  disk.put_file(1, "CAT", 0x04, {19, 15}, {{19, 14}}, binary_stored(0, {2}));
  disk.entry(1)[3 + 2] &= 0x7F;  // its T stored as $54
  disk.put_file(2, "CAT", 0x04, {20, 15}, {{20, 14}}, binary_stored(0, {3}));
  for (std::size_t k = 3; k < 30; ++k) disk.entry(2)[3 + k] = 0x20;  // padded with $20
  write_file(dir / "C.dsk", disk.image);
  const ProgramRun run = run_disk(dir.path(), {"--extract", "C.dsk", "OUT"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string padded = "CAT";
  for (int k = 3; k < 30; ++k) padded += "%%20";
  EXPECT_EQ(entries_of(dir / "OUT"), (std::vector<std::string>{"CA%%54", "CAT", padded}));
  EXPECT_EQ(read_file(dir / "OUT" / "CAT"), (Bytes{1}));
  EXPECT_EQ(read_file(dir / "OUT" / "CA%%54"), (Bytes{2}));
  EXPECT_EQ(read_file(dir / "OUT" / padded), (Bytes{3}));
}

// The extraction's rules, as for ProDOS: an existing file kept without
// --overwrite, nothing outside DIR, no write through a link.
TEST(DiskDos33Extract, TheSafetyRulesHold) {
#ifdef _WIN32
  constexpr bool kLinks = false;  // symbolic links need privileges on Windows
#else
  constexpr bool kLinks = true;
#endif
  TempDir dir;
  HandDisk disk;
  disk.put_file(0, "../../ESCAPE", 0x04, {18, 15}, {{18, 14}}, binary_stored(0, {1, 2, 3}));
  disk.put_file(1, "NOTE", 0x04, {19, 15}, {{19, 14}}, binary_stored(0, {4, 5}));
  disk.put_file(2, "LINKED", 0x04, {20, 15}, {{20, 14}}, binary_stored(0, {6}));
  write_file(dir / "E.dsk", disk.image);
  fs::create_directories(dir / "OUT");
  write_file(dir / "OUT" / "NOTE", Bytes{'m', 'i', 'n', 'e'});
  write_file(dir / "elsewhere", Bytes{'k', 'e', 'e', 'p'});
  if (kLinks) fs::create_symlink(dir / "elsewhere", dir / "OUT" / "LINKED");
  const ProgramRun run = run_disk(dir.path(), {"--extract", "E.dsk", "OUT"});
  EXPECT_EQ(run.status, 1);
  const std::string out = fs::path("OUT/").make_preferred().string();  // as the host writes the path
  EXPECT_NE(run.err.find(out + "NOTE: exists, kept (--overwrite replaces it)"), std::string::npos) << run.err;
  if (kLinks) {
    EXPECT_NE(run.err.find("OUT/LINKED: is in the way: not a plain file"), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(dir / "OUT" / "NOTE"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(read_file(dir / "OUT" / "%2E.%2F..%2FESCAPE"), (Bytes{1, 2, 3}));
  EXPECT_EQ(entries_of(dir / "OUT"), (std::vector<std::string>{"%2E.%2F..%2FESCAPE", "LINKED", "NOTE"}));
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"E.dsk", "OUT", "elsewhere"}));
  const ProgramRun again = run_disk(dir.path(), {"--extract", "E.dsk", "OUT", "--overwrite"});
  EXPECT_EQ(again.status, kLinks ? 1 : 0) << "the link is still refused";
  EXPECT_EQ(read_file(dir / "OUT" / "NOTE"), (Bytes{4, 5}));
  EXPECT_EQ(read_file(dir / "elsewhere"), (Bytes{'k', 'e', 'e', 'p'}));
  if (kLinks) {
    EXPECT_TRUE(fs::is_symlink(dir / "OUT" / "LINKED"));
  }
}

}  // namespace
}  // namespace pelnor::testing::dos33
