// Whole runs of pelnor-disk on the sector orders: one of its images put
// into DOS order here reads as the image itself under any name, -o X.dsk
// writes DOS order (140K only), a DOS 3.3 disk is read in either order, and an
// image that ends in part of a block fails every command alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "disk/image_file.hpp"
#include "disk/options.hpp"
#include "disk_support.hpp"
#include "dos_order_model.hpp"

namespace pelnor::testing {
namespace {

// A block of a DOS-order image, gathered from its two sectors.
Bytes dos_block(const Bytes& dos, std::size_t block) {
  Bytes out;
  for (std::size_t half = 0; half < 2; ++half) {
    const auto at = dos.begin() + static_cast<std::ptrdiff_t>(dos_offset(block / 8, kHalves[block % 8][half]));
    out.insert(out.end(), at, at + kSector);
  }
  return out;
}

Bytes two_img(const Bytes& blocks, std::uint32_t format) {
  Bytes file = disk::two_img_header(static_cast<std::uint32_t>(blocks.size() / kBlock));
  file[0x0C] = static_cast<std::uint8_t>(format);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

// A folder F of a seedling, a sapling and a tree file, filling a 140K disk
// to its last track: 7 system blocks, 1 for F, 1 for A, 2 + 1 for SAP, 257
// + 2 + 1 for TREE: 272 of 280.
void make_folder(const TempDir& dir) {
  std::filesystem::create_directory(dir / "F");
  Bytes sap(1000), tree(131073);
  for (std::size_t i = 0; i < sap.size(); ++i) sap[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < tree.size(); ++i) tree[i] = static_cast<std::uint8_t>(i / 511);
  write_file(dir / "F" / "A", Bytes{1, 2, 3});
  write_file(dir / "F" / "SAP", sap);
  write_file(dir / "F" / "TREE", tree);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(DiskDosOrder, ADosOrderCopyOfAnImageReadsAsTheImageUnderAnyName) {
  TempDir dir;
  make_folder(dir);
  ASSERT_EQ(run_disk(dir.path(), {"--size", "140k", "F"}).status, 0);
  const Bytes prodos = read_file(dir / "F.po");
  ASSERT_EQ(prodos.size(), kDisk);
  const Bytes dos = to_dos_order(prodos);
  ASSERT_NE(dos, prodos);
  const ProgramRun list = run_disk(dir.path(), {"--list", "F.po"});
  const ProgramRun check = run_disk(dir.path(), {"--check", "F.po"});
  ASSERT_EQ(list.status, 0) << list.err;
  ASSERT_EQ(check.status, 0) << check.err;
  const struct {
    const char* name;
    Bytes file;
  } copies[] = {
      {"COPY.dsk", dos}, {"COPY.do", dos}, {"COPY.DSK", dos},
      {"COPY.po", dos},                                      // named ProDOS order: tried first, then DOS order
      {"COPY.2mg", two_img(dos, 0)},                         // 2IMG format 0
      {"COPY.dsk.bak", dos},                                 // no known ending at all
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.name);
    write_file(dir / c.name, c.file);
    const ProgramRun l = run_disk(dir.path(), {"--list", c.name});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.out, list.out);
    EXPECT_EQ(l.err, "");
    const ProgramRun k = run_disk(dir.path(), {"--check", c.name});
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(k.out, replaced(check.out, "F.po", c.name));
    EXPECT_EQ(k.err, "");
    const ProgramRun x = run_disk(dir.path(), {"--extract", c.name, "out"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(tree_of(dir / "out" / "F"), tree_of(dir / "F"));
    EXPECT_EQ(entries_of(dir / "out"), std::vector<std::string>{"F"});
    std::filesystem::remove_all(dir / "out");
    std::filesystem::remove(dir / c.name);
  }
}

TEST(DiskDosOrder, DoAndDskNamesAreWrittenInDosOrderOthersInProdosOrder) {
  const ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
  TempDir dir;
  make_folder(dir);
  ASSERT_EQ(run_disk(dir.path(), {"--size", "140k", "-o", "REF.po", "F"}).status, 0);
  const Bytes prodos = read_file(dir / "REF.po");
  ASSERT_EQ(prodos.size(), kDisk);
  const struct {
    const char* name;
    const char* size;  // nullptr: auto
    Bytes expected;
  } cases[] = {
      {"X.dsk", "140k", to_dos_order(prodos)}, {"X.DO", nullptr, to_dos_order(prodos)},
      {"x.Dsk", "280", to_dos_order(prodos)},  {"X.hdv", "140k", prodos},
      {"X.PO", nullptr, prodos},               {"X.2mg", "140k", two_img(prodos, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-o", c.name, "F"};
    if (c.size != nullptr) args.insert(args.begin(), {"--size", c.size});
    const ProgramRun run = run_disk(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(c.name) + ": volume /F, 140K (280 blocks), "), std::string::npos) << run.out;
    const Bytes written = read_file(dir / c.name);
    EXPECT_EQ(written, c.expected);
    const ProgramRun check = run_disk(dir.path(), {"--check", c.name});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(": no problems found"), std::string::npos) << check.out;
    std::filesystem::remove(dir / c.name);
  }
  // Block 2, the volume directory's key block, at its DOS sectors: track 0,
  // sectors 11 and 10, bytes 2816 and 2560 of the file.
  ASSERT_EQ(run_disk(dir.path(), {"-o", "V.dsk", "F"}).status, 0);
  const Bytes dos = read_file(dir / "V.dsk");
  ASSERT_EQ(dos.size(), kDisk);
  const Bytes block2(prodos.begin() + 2 * kBlock, prodos.begin() + 3 * kBlock);
  EXPECT_EQ(Bytes(dos.begin() + 2816, dos.begin() + 2816 + kSector), Bytes(block2.begin(), block2.begin() + kSector));
  EXPECT_EQ(Bytes(dos.begin() + 2560, dos.begin() + 2560 + kSector), Bytes(block2.begin() + kSector, block2.end()));
  EXPECT_EQ(dos[2816 + 4], 0xF1) << "a volume header, storage $F, a name of 1 character";
  EXPECT_EQ(dos[2816 + 5], 'F');
}

TEST(DiskDosOrder, DoAndDskNamesOfAnotherSizeAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  make_folder(dir);
  std::filesystem::create_directory(dir / "BIG");
  write_file(dir / "BIG" / "HUGE", {});
  std::filesystem::resize_file(dir / "BIG" / "HUGE", 200000);
  const Bytes earlier{9, 9, 9};
  const std::string other = ", not 1600 blocks; name it .po, .hdv or .2mg for another size\n";
  const std::string usage = std::string(disk::kUsage);
  const struct {
    std::vector<std::string> args;
    const char* image;
    int status;
    std::string err;
  } cases[] = {
      // The name and the size disagree: a wrong command line.
      {{"--size", "800k", "-o", "X.dsk", "F"}, "X.dsk", 2,
       "pelnor-disk: -o X.dsk: a .do or .dsk image is a 140K disk (280 blocks) in DOS sector order" + other + usage},
      {{"--size", "300", "-o", "X.Do", "F"}, "X.Do", 2,
       "pelnor-disk: -o X.Do: a .do or .dsk image is a 140K disk (280 blocks) in DOS sector order, not 300 blocks; "
       "name it .po, .hdv or .2mg for another size\n" + usage},
      {{"--split", "--size", "800k", "-o", "SET.DSK", "F"}, "SET.DSK", 2,
       "pelnor-disk: -o SET.DSK: a .do or .dsk image is a 140K disk (280 blocks) in DOS sector order" + other + usage},
      {{"-o", "X.dsk", "BIG"}, "X.dsk", 1,
       // 7 system blocks, 1 for BIG, 391 + 2 + 1 for HUGE
       "pelnor-disk: X.dsk: needs 402 blocks; a 140K disk has 280: use -o X.po for an 800K disk, or --split --size "
       "140k for 140K disks\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    write_file(dir / c.image, earlier);
    const ProgramRun run = run_disk(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_file(dir / c.image), earlier) << "left as it was";
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"BIG", "F", c.image}));
    std::filesystem::remove(dir / c.image);
  }
}

TEST(DiskDosOrder, EachVolumeOfASplitSetIsInDosOrder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "F");
  for (const char* name : {"ONE", "TWO", "THREE"}) write_file(dir / "F" / name, Bytes(60000, name[1]));
  const ProgramRun run = run_disk(dir.path(), {"--split", "--size", "140k", "-o", "SET.dsk", "F"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"F", "SET.1.dsk", "SET.2.dsk"}));
  std::map<std::string, Bytes> files;
  for (const char* image : {"SET.1.dsk", "SET.2.dsk"}) {
    SCOPED_TRACE(image);
    const Bytes dos = read_file(dir / image);
    ASSERT_EQ(dos.size(), kDisk);
    Bytes prodos;
    for (std::size_t block = 0; block < 280; ++block) {
      const Bytes b = dos_block(dos, block);
      prodos.insert(prodos.end(), b.begin(), b.end());
    }
    const ReadBack back = read_back_bytes(prodos);
    EXPECT_TRUE(back.catalog.clean());
    EXPECT_EQ(back.catalog.volume_name, "F." + std::string(1, image[4]));  // F.1, F.2
    for (const auto& [path, bytes] : catalog_files(back)) files[path] = bytes;
    const ProgramRun check = run_disk(dir.path(), {"--check", image});
    EXPECT_EQ(check.status, 0) << check.err;
  }
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("/F/TWO"), Bytes(60000, 'W'));
}

// A DOS 3.3 data disk: boot sector, VTOC, a catalog of 15 sectors on track
// 17 holding one file. Byte 4 of what either order would read as block 2
// says "storage type $F", as a boot track's code does on one disk in
// sixteen: the rest of a volume header is what tells a ProDOS disk.
Bytes dos33_disk() {
  Bytes d(kDisk, 0);
  d[0] = 0x01;
  std::uint8_t* vtoc = d.data() + dos_offset(17, 0);
  vtoc[0x01] = 17;
  vtoc[0x02] = 15;
  vtoc[0x03] = 3;
  vtoc[0x06] = 254;
  vtoc[0x27] = 122;
  vtoc[0x34] = 35;
  vtoc[0x35] = 16;
  vtoc[0x37] = 0x01;  // 256 bytes a sector
  for (std::size_t s = 15; s >= 1; --s) {
    std::uint8_t* cat = d.data() + dos_offset(17, s);
    cat[0x01] = s > 1 ? 17 : 0;
    cat[0x02] = static_cast<std::uint8_t>(s - 1);
  }
  std::uint8_t* file = d.data() + dos_offset(17, 15) + 0x0B;
  file[0] = 18;
  file[1] = 15;
  file[2] = 0x04;  // B
  std::fill_n(file + 3, 30, 0xA0);
  std::copy_n("\xC8\xC5\xCC\xCC\xCF", 5, file + 3);  // HELLO
  file[0x21] = 2;
  d[2 * kBlock + 4] = 0xF5;              // block 2 read in ProDOS order
  d[dos_offset(0, 11) + 4] = 0xF5;       // block 2 read in DOS order
  return d;
}

// Read in whichever order its catalog reads as one, whatever the name or
// header says: every command gives the same as for the DOS-order image.
TEST(DiskDos33, ADos33DiskIsReadAsSuchByEveryCommandInEitherOrder) {
  const Bytes dos = dos33_disk();
  const struct {
    const char* name;
    Bytes file;
  } images[] = {
      {"D.dsk", dos}, {"D.do", dos}, {"D.po", to_prodos_order(dos)}, {"D.po", dos},
      {"D.dsk", to_prodos_order(dos)}, {"D.2mg", two_img(dos, 0)}, {"D.2mg", two_img(to_prodos_order(dos), 1)},
      {"D.2mg", two_img(to_prodos_order(dos), 0)},  // the header is wrong about it
  };
  TempDir dir;
  std::vector<std::string> first;
  for (const auto& image : images) {
    write_file(dir / image.name, image.file);
    std::vector<std::string> outputs;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--list", image.name}, {"--check", image.name}, {"--extract", image.name, "out/deeper"}}) {
      SCOPED_TRACE(args.front() + " " + image.name);
      const ProgramRun run = run_disk(dir.path(), args);
      EXPECT_EQ(run.status, 1) << "its one file has no data sector for its header";
      EXPECT_NE(run.err.find("HELLO: it has no data sector for its 4-byte header"), std::string::npos) << run.err;
      std::string said = run.out + run.err;  // the image named alike, to compare
      for (std::size_t at; (at = said.find(image.name)) != std::string::npos;) said.replace(at, std::strlen(image.name), "IMAGE");
      outputs.push_back(said);
    }
    EXPECT_NE(outputs[0].find("DOS 3.3 volume 254"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[0].find("HELLO"), std::string::npos) << outputs[0];
    if (first.empty()) first = outputs;
    EXPECT_EQ(outputs, first) << image.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / "deeper"));
    EXPECT_TRUE(entries_of(dir / "out" / "deeper").empty()) << "the damaged file is left out";
    std::filesystem::remove(dir / image.name);
  }
}

TEST(DiskDos33, AVtocBesideAProdosVolumeIsNotLookedAt) {
  TempDir dir;
  std::filesystem::create_directory(dir / "G");
  write_file(dir / "G" / "A", Bytes{1, 2, 3});
  ASSERT_EQ(run_disk(dir.path(), {"--size", "140k", "G"}).status, 0);
  Bytes image = read_file(dir / "G.po");
  // Block 136, the first of track 17, made to hold a VTOC: the volume's
  // own blocks are all before it (the bitmap says it is free), so the
  // volume reads as before.
  const Bytes d33 = dos33_disk();
  std::copy_n(d33.begin() + 17 * kTrack, kSector, image.begin() + 17 * kTrack);
  for (const char* name : {"G.dsk", "G.po"}) {
    write_file(dir / name, image);
    const ProgramRun check = run_disk(dir.path(), {"--check", name});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, std::string(name) + ": /G: 280 blocks, 271 free, 1 file: no problems found\n");
  }
}

// A file that ends in part of a block is damaged: every command says so and
// fails, and --list and --extract still give all that reads.
TEST(DiskPartialBlock, EveryCommandSaysThePartBlockAndFails) {
  TempDir dir;
  make_folder(dir);
  ASSERT_EQ(run_disk(dir.path(), {"--size", "140k", "F"}).status, 0);
  Bytes bare = read_file(dir / "F.po");
  bare.resize(bare.size() + 100, 0xEE);
  Bytes in_2img = two_img(bare, 1);
  disk::put32(in_2img.data() + 0x1C, static_cast<std::uint32_t>(bare.size()));  // the data length: 143,460
  Bytes dos = to_dos_order(read_file(dir / "F.po"));
  dos.push_back(0);
  const struct {
    const char* name;
    Bytes file;
    const char* problem;
  } images[] = {
      {"T.po", bare, "size is not a whole number of 512-byte blocks: its last 100 bytes are not read"},
      {"T.2mg", in_2img,
       "2IMG data length 143460 is not a whole number of 512-byte blocks: its last 100 bytes are not read"},
      {"T.dsk", dos, "size is not a whole number of 512-byte blocks: its last byte is not read"},
  };
  const struct {
    const char* mode;
    bool lists;
    bool extracts;
  } commands[] = {{"--list", true, false}, {"--check", false, false}, {"--extract", false, true}};
  for (const auto& image : images) {
    write_file(dir / image.name, image.file);
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command.mode) + " " + image.name);
      std::vector<std::string> args{command.mode, image.name};
      if (command.extracts) args.push_back("out");
      const ProgramRun run = run_disk(dir.path(), args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "pelnor-disk: " + std::string(image.name) + ": " + image.problem + "\n");
      EXPECT_EQ(run.out.find("/F/TREE ") != std::string::npos, command.lists) << run.out;
      EXPECT_EQ(run.out.find("no problems found"), std::string::npos) << run.out;
      if (command.extracts) {
        EXPECT_EQ(tree_of(dir / "out" / "F"), tree_of(dir / "F"));
        EXPECT_NE(run.out.find(": 3 files extracted into out"), std::string::npos) << run.out;
        std::filesystem::remove_all(dir / "out");
      }
    }
  }
}

}  // namespace
}  // namespace pelnor::testing
