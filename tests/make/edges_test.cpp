// Edges of pelnor-make's SOURCEs and parts that a user meets and no other
// test reaches: an all-ink graphic opening the last sheet, a sheet at the
// wrong address, what is only almost a picture copy, files on an image that
// are not binary, a link in a folder, a JPEG table at its limit, names that
// are only an extension, a DOS 3.3 name holding $80, and --split one past a part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fs/dos33/disk_writer.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;
namespace dos33 = disk::dos33;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes binary(std::uint16_t address, const Bytes& data) { return dos33::binary_file(address, data).bytes; }

Bytes copy_of(const Bytes& record, const Bytes& trailer) { return concat({record, trailer}); }

TEST(MakeEdges, AnAllInkGraphicOpeningTheLastSheetComesBackUnnamed) {
  // No sheet is written empty, so its first slot is a graphic even when it
  // is dark all over and nothing names it.
  const Bytes ink = filled_record(0xFF);
  struct Case {
    const char* what;
    std::vector<Bytes> graphics;
  };
  std::vector<Bytes> ten;
  for (std::uint32_t k = 0; k < 9; ++k) ten.push_back(random_record(k + 1));
  ten.push_back(ink);  // slot 0 of SET.B
  const Case cases[] = {{"alone", {ink}}, {"after a full sheet", ten}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_library(dir / "LIB", c.graphics, {});
    ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "LIB"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(c.graphics));
  }
}

TEST(MakeEdges, ASheetOnADiskMustBeLoadedAtTheScreen) {
  // SET.A as a B file at $4000 is no sheet pelnor wrote: the disk is refused.
  const dos33::DiskWriteResult disk = dos33::write_disk(
      254, {{"SET.A", dos33::type::kBinary, binary(0x4000, Bytes(8192, 0xFF))},
            {"CAT", dos33::type::kBinary, binary(0x5800, copy_of(random_record(1), {0xFF, 0xFF, 0xFF, 0xFF}))}});
  ASSERT_TRUE(disk.written) << disk.problem;
  TempDir dir;
  write_file(dir / "SHEET.dsk", disk.image);
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "SHEET.dsk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: SHEET.dsk:SET.A: is not a sheet (a binary file of 8192 bytes at $2000)\n"))
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "BACK.DAT"));
}

TEST(MakeEdges, OnlyFourFFBytesMakeAPictureCopy) {
  // In a converted folder a file of 576 bytes that ends 00 FF FF FF is no
  // picture copy, so it names nothing, though its record is a graphic's.
  TempDir dir;
  const Bytes graphic = random_record(3);
  write_library(dir / "LIB", {graphic}, {"ZEBRA"});
  ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
  write_file(dir / "LIB" / "AARDVARK", copy_of(graphic, {0x00, 0xFF, 0xFF, 0xFF}));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "LIB"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "BACK.NAM"), name_record("ZEBRA"));
  // On its own the same file is clip art, named by its file name.
  const ProgramRun alone = run_make(dir.path(), {"-o", "ONE", "LIB/AARDVARK"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_TRUE(contains(alone.out, "LIB/AARDVARK: clip-art file of 576 bytes, 1 graphic\n")) << alone.out;
}

TEST(MakeEdges, OnlyBinaryFilesOfAProdosImageAreClipArt) {
  TempDir dir;
  fs::create_directory(dir / "CLIPS");
  write_file(dir / "CLIPS" / "KEPT", random_record(1));
  write_file(dir / "CLIPS" / "NOTES", random_record(2));
  ASSERT_EQ(run_program(PELNOR_DISK_EXE, dir.path(), {"-o", "C.po", "CLIPS"}).status, 0);
  // NOTES made a text file (TXT, $04) in its directory entry: a storage
  // type and name length byte ($25: a sapling of 5 letters), the name, and
  // the file type 16 bytes after the entry's start.
  Bytes image = read_file(dir / "C.po");
  const std::string entry = "\x25NOTES";
  const auto at = std::search(image.begin(), image.end(), entry.begin(), entry.end());
  ASSERT_NE(at, image.end());
  ASSERT_EQ(at[0x10], 0x06);  // BIN, as pelnor-disk wrote it
  at[0x10] = 0x04;
  write_file(dir / "C.po", image);
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "C.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "C.po: ProDOS volume /CLIPS, 1 graphic: 1 clip-art file (1 other file passed over)\n"))
      << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), random_record(1));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), name_record("KEPT"));
}

#ifndef _WIN32
TEST(MakeEdges, ALinkInAFolderIsPassedOverNotFollowed) {
  TempDir dir;
  fs::create_directory(dir / "CLIPS");
  write_file(dir / "CLIPS" / "REAL", random_record(1));
  write_file(dir / "outside", random_record(2));
  fs::create_symlink("../outside", dir / "CLIPS" / "LINK");
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "CLIPS"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(contains(run.out, "CLIPS: folder, 1 clip-art file (1 other entry passed over)\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), random_record(1));
}
#endif

// SOI, then one Huffman table whose 16 counts add up to `codes`, its
// symbols, and the end of the picture.
Bytes jpeg_with_table(int codes) {
  Bytes counts(16, 0);
  for (int k = 0; k < 16 && codes > 0; ++k) {
    counts[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::min(codes, 255));
    codes -= counts[static_cast<std::size_t>(k)];
  }
  int symbols = 0;
  for (const std::uint8_t n : counts) symbols += n;
  const int length = 2 + 1 + 16 + symbols;
  const Bytes start = {0xFF, 0xD8, 0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x00};
  return concat({start, counts, Bytes(static_cast<std::size_t>(symbols), 0), Bytes{0xFF, 0xD9}});
}

TEST(MakeEdges, AJpegTableOfOneCodeMoreThanItHoldsIsRefusedAsDamaged) {
  TempDir dir;
  write_file(dir / "most.jpg", jpeg_with_table(256));
  write_file(dir / "over.jpg", jpeg_with_table(257));
  const ProgramRun over = run_make(dir.path(), {"-o", "BACK", "over.jpg"});
  EXPECT_EQ(over.status, 1);
#ifdef _WIN32
  // Windows' decoder gives its own reason.
  const std::string over_reason = "pelnor-make: over.jpg: damaged JPEG: Windows' decoder fails", most_reason = "pelnor-make: most.jpg: damaged JPEG: Windows' decoder fails";
#else
  const std::string over_reason = "pelnor-make: over.jpg: damaged JPEG: Bogus Huffman table definition\n";
  const std::string most_reason = "pelnor-make: most.jpg: damaged JPEG: JPEG datastream contains no image\n";
#endif
  EXPECT_TRUE(contains(over.err, over_reason))
      << over.err;
  // 256 codes fill a table: the decoder takes it, and finds no picture after it.
  const ProgramRun most = run_make(dir.path(), {"-o", "BACK", "most.jpg"});
  EXPECT_EQ(most.status, 1);
  EXPECT_TRUE(contains(most.err, most_reason)) << most.err;
  EXPECT_FALSE(contains(most.err, "Huffman")) << most.err;
}

TEST(MakeEdges, ANameThatIsOnlyAnExtensionIsAName) {
  // ".face", the picture many desktops show for a user, is named ".face";
  // a file named only ".dsk" is no disk image's name.
  TempDir dir;
  write_file(dir / ".face", png_of(grey_picture(4, 4, 0)));
  write_file(dir / ".dsk", Bytes(100, 1));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", ".face"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "BACK.NAM"), name_record(".face"));
  const ProgramRun dsk = run_make(dir.path(), {"-o", "NOT", ".dsk"});
  EXPECT_EQ(dsk.status, 1);
  EXPECT_TRUE(contains(dsk.err, "pelnor-make: .dsk: of an unknown kind (100 bytes)")) << dsk.err;
}

TEST(MakeEdges, APictureOnlyAsWideAsAGraphicIsFitted) {
  TempDir dir;
  write_file(dir / "strip.png", png_of(grey_picture(88, 26, 0)));
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "strip.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "strip.png: PNG picture, 88 x 26, fit print: 88 x 17 at (0, 17), 1 graphic\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), ink_rectangle(0, 17, 88, 34));
}

TEST(MakeEdges, ADos33NameEndsAtAByteDosStoresAsNul) {
  // $80 is a NUL with bit 7 on: the name read from the disk ends there, and
  // its record holds nothing after it but NULs.
  dos33::DiskWriteResult disk =
      dos33::write_disk(254, {{"ABXCD", dos33::type::kBinary, binary(0x5800, random_record(4))}});
  ASSERT_TRUE(disk.written) << disk.problem;
  const std::size_t name_at = (17 * 16 + 15) * 256 + 0x0B + 3;  // the first entry's name
  ASSERT_EQ(disk.image[name_at + 2], 'X' | 0x80);
  disk.image[name_at + 2] = 0x80;
  TempDir dir;
  write_file(dir / "N.dsk", disk.image);
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "N.dsk"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), random_record(4));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), name_record("AB"));
}

TEST(MakeEdges, SplitMakesAPartForTheGraphicPastAFullOne) {
  const struct {
    std::size_t graphics;
    std::vector<std::size_t> parts;
  } cases[] = {{291, {291}}, {292, {291, 1}}, {582, {291, 291}}, {583, {291, 291, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graphics);
    TempDir dir;
    const std::vector<Bytes> graphics = random_library(c.graphics, 9);
    write_file(dir / "BIG.DAT", concat(graphics));
    const ProgramRun run = run_make(dir.path(), {"-o", "P", "--split", "BIG"});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes joined;
    for (std::size_t k = 1; k <= c.parts.size(); ++k) {
      const Bytes part = read_file(dir / ("P." + std::to_string(k) + ".DAT"));
      EXPECT_EQ(part.size(), c.parts[k - 1] * kRecord);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, concat(graphics));
    EXPECT_FALSE(fs::exists(dir / ("P." + std::to_string(c.parts.size() + 1) + ".DAT")));
    EXPECT_TRUE(contains(run.out, "in " + std::to_string(c.parts.size()) + (c.parts.size() == 1 ? " library\n" : " libraries\n")))
        << run.out;
  }
}

}  // namespace
}  // namespace pelnor::testing
