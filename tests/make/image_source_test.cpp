// Disk images as SOURCEs, written by the real pelnor-disk (or, for what it
// never writes, by its DOS 3.3 writer in memory) and made back into
// libraries: exact round trips through ProDOS and DOS 3.3, images holding a
// converted folder beside loose clip art, and damaged images refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/dos33/disk_writer.hpp"
#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ProgramRun run_disk(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_DISK_EXE, dir, args);
}

// 291 graphics of assorted kinds (equal ones among them), the last no
// all-ink one (that case has its own test); names the converter keeps
// ("G12") and names it changes ("g13 x" becomes G13.X), none longer than a
// ProDOS name, so that pelnor-disk keeps every picture name as it is.
struct TestLibrary {
  std::vector<Bytes> graphics;
  std::vector<std::string> names;
};
TestLibrary full_library(bool with_unnamed) {
  TestLibrary library;
  library.graphics = random_library(291, 23);
  library.graphics.back() = random_record(98);
  for (std::size_t k = 0; k < library.graphics.size(); ++k) {
    if (with_unnamed && k % 7 == 3) {
      library.names.emplace_back();
    } else if (k % 5 == 1) {
      library.names.push_back("g" + std::to_string(k) + " x");
    } else {
      library.names.push_back("G" + std::to_string(k));
    }
  }
  return library;
}

Bytes file_of(std::size_t size, std::uint32_t seed, bool copy_trailer) {
  Bytes bytes = random_record(seed);
  bytes.resize(size, copy_trailer ? 0xFF : 0x00);
  return bytes;
}

TEST(MakeImageRoundTrip, AFullLibraryComesBackFromAProdosImageByteForByte) {
  const TestLibrary library = full_library(true);
  for (const char* image : {"ART.po", "ART.2mg"}) {
    SCOPED_TRACE(image);
    TempDir dir;
    write_library(dir / "ART", library.graphics, library.names);
    const ProgramRun disk = run_disk(dir.path(), {"-o", image, "ART"});
    ASSERT_EQ(disk.status, 0) << disk.err;
    fs::remove(dir / "ART.DAT");  // the image alone comes back
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", image});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, std::string(image) + ": ProDOS volume /ART, 291 graphics: folder /ART/ART pelnor wrote, "
                                                       "33 sheets, 291 graphics (")) << run.out;
    EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(library.graphics));
    // Every graphic comes back under its picture name, equal graphics too
    // (each copy follows its sheet in catalog order), so a name the
    // converter did not change comes back unchanged; a graphic without a
    // name comes back without one, though the image named it ART.k.
    std::vector<Bytes> names;
    int unchanged = 0;
    int unnamed = 0;
    for (const std::string& name : library.names) {
      const std::string picture_name = model_picture_name(name_record(name));
      names.push_back(name_record(picture_name));
      unchanged += !name.empty() && picture_name == name;
      unnamed += name.empty();
    }
    EXPECT_EQ(read_file(dir / "BACK.NAM"), concat(names));
    EXPECT_GT(unchanged, 100);
    EXPECT_GT(unnamed, 40);
    EXPECT_TRUE(contains(run.out, "(" + std::to_string(291 - unnamed) + " named from picture copies); " +
                                      std::to_string(unnamed) + " graphics left unnamed, their names (ART.4, ...) made "
                                      "by pelnor-disk for graphics without one\n")) << run.out;
  }
}

TEST(MakeImageRoundTrip, AFullLibraryComesBackFromThreeDos33DisksByteForByte) {
  // Every graphic named, as only picture copies go onto a DOS 3.3 disk: a
  // graphic without one cannot make the trip.
  const TestLibrary library = full_library(false);
  TempDir dir;
  write_library(dir / "ART", library.graphics, library.names);
  const ProgramRun disk = run_disk(dir.path(), {"--dos33", "--split", "ART"});
  ASSERT_EQ(disk.status, 0) << disk.err;
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "ART.1.dsk", "ART.2.dsk", "ART.3.dsk"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The three disks of one split set are one SOURCE.
  EXPECT_TRUE(contains(run.out, "ART.1.dsk to ART.3.dsk: split set of 3 DOS 3.3 disks, 291 graphics: 291 clip-art "
                                "files\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), read_file(dir / "ART.DAT"));
  // Each graphic comes back under its own picture name, equal graphics too.
  std::vector<Bytes> names;
  int unchanged = 0;
  for (const std::string& name : library.names) {
    names.push_back(name_record(model_picture_name(name_record(name))));
    unchanged += model_picture_name(name_record(name)) == name;
  }
  EXPECT_EQ(read_file(dir / "BACK.NAM"), concat(names));
  EXPECT_GT(unchanged, 200);
}

TEST(MakeImage, AConvertedFolderAndLooseClipArtOnOneProdosImage) {
  TempDir dir;
  const std::vector<Bytes> graphics = {random_record(1), random_record(2), random_record(3)};
  write_library(dir / "ART", graphics, {"ONE", "TWO", "THREE"});
  ASSERT_EQ(run_pelnor(dir.path(), {"ART"}).status, 0);
  fs::create_directory(dir / "CLIPS");
  write_file(dir / "CLIPS" / "BARE", file_of(572, 11, false));  // BIN $0000 on the image
  write_file(dir / "CLIPS" / "COPY", file_of(576, 12, true));   // BIN $5800
  write_file(dir / "CLIPS" / "NOTE", Bytes(100, 'x'));
  const ProgramRun disk = run_disk(dir.path(), {"-o", "BOTH.po", "CLIPS", "ART"});
  ASSERT_EQ(disk.status, 0) << disk.err;
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "BOTH.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "BOTH.po: ProDOS volume /CLIPS, 5 graphics: folder /CLIPS/ART pelnor wrote, 1 sheet, "
                                "3 graphics (3 named from picture copies); 2 clip-art files (1 other file passed over)\n"))
      << run.out;
  // In catalog order: CLIPS's files first, then ART's sheets; ART's picture
  // copies name its graphics and are not taken again.
  EXPECT_EQ(read_file(dir / "BACK.DAT"),
            concat({random_record(11), random_record(12), graphics[0], graphics[1], graphics[2]}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), concat({name_record("BARE"), name_record("COPY"), name_record("ONE"),
                                                 name_record("TWO"), name_record("THREE")}));
}

disk::Bytes binary(std::uint16_t address, const Bytes& data) { return disk::dos33::binary_file(address, data).bytes; }

TEST(MakeImage, Dos33ClipArtAtEveryAddressInCatalogOrder) {
  namespace dos33 = disk::dos33;
  const std::vector<dos33::FileToWrite> files = {
      {"ZEBRA", dos33::type::kBinary, binary(0x4800, file_of(572, 1, false))},
      {"HELLO", dos33::type::kApplesoft, {0x02, 0x00, 0x00, 0x00}},
      {"APPLE", dos33::type::kBinary, binary(0x5800, file_of(576, 2, true))},
      {"A GRAPHIC OF A LONG NAME", dos33::type::kBinary, binary(0x6800, file_of(576, 3, false))},
      {"ROUTINE", dos33::type::kBinary, binary(0x0300, file_of(572, 4, false))},
      {"TREE", dos33::type::kBinary, binary(0x7800, file_of(572, 5, false))},
      {"PICTURE", dos33::type::kBinary, binary(0x2000, Bytes(8192, 0x55))},
      {"NOTES", dos33::type::kText, Bytes(572, 'a')},
  };
  const dos33::DiskWriteResult written = dos33::write_disk(254, files);
  ASSERT_TRUE(written.written) << written.problem;
  TempDir dir;
  write_file(dir / "CLIPART.dsk", written.image);
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "CLIPART.dsk"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "CLIPART.dsk: DOS 3.3 disk, volume 254, 5 graphics: 5 clip-art files (3 other files passed over)\n"
            "CLIPART.dsk: name \"A GRAPHIC OF A LONG NAME\" cut to 15 bytes: \"A GRAPHIC OF A \"\n"
            "BACK.DAT, BACK.NAM: 5 graphics (5 named)\n"
            "Total: 5 graphics from 1 SOURCE in 1 library\n");
  EXPECT_EQ(read_file(dir / "BACK.DAT"),
            concat({random_record(1), random_record(2), random_record(3), random_record(4), random_record(5)}));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), concat({name_record("ZEBRA"), name_record("APPLE"),
                                                 name_record("A GRAPHIC OF A "), name_record("ROUTINE"),
                                                 name_record("TREE")}));
}

TEST(MakeImage, ADos33DiskOfSheetsAndCopiesIsReadAsAConvertedFolder) {
  TempDir dir;
  std::vector<Bytes> graphics;
  std::vector<std::string> names;
  for (std::uint32_t k = 0; k < 12; ++k) {
    graphics.push_back(random_record(k + 40));
    names.push_back("PIC" + std::to_string(k));
  }
  names[4].clear();  // no name: its copy is named for the library and its number, ART.5
  write_library(dir / "ART", graphics, names);
  const ProgramRun disk = run_disk(dir.path(), {"--dos33", "--only", "sheets,copies", "-o", "ART.po", "ART"});
  ASSERT_EQ(disk.status, 0) << disk.err;  // a DOS 3.3 disk kept in ProDOS order
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "ART.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "ART.po: DOS 3.3 disk, volume 254, 12 graphics: a folder pelnor wrote, 2 sheets, 12 "
                                "graphics (11 named from picture copies); 1 graphic left unnamed, its name ART.5 made by pelnor-disk for a "
                                "graphic without one\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(graphics));
  // and comes back without a name, as it had.
  std::vector<Bytes> records;
  for (const std::string& name : names) records.push_back(name_record(name));
  EXPECT_EQ(read_file(dir / "BACK.NAM"), concat(records));
}

// A sound 140K ProDOS image of one clip-art folder, and a DOS 3.3 disk.
Bytes prodos_image(const fs::path& dir) {
  fs::create_directory(dir / "CLIPS");
  for (std::uint32_t k = 0; k < 3; ++k) write_file(dir / "CLIPS" / ("C" + std::to_string(k)), file_of(576, k, true));
  EXPECT_EQ(run_disk(dir, {"--size", "140k", "-o", "MADE.po", "CLIPS"}).status, 0);
  return read_file(dir / "MADE.po");
}
Bytes dos33_image() {
  namespace dos33 = disk::dos33;
  return dos33::write_disk(254, {{"CAT", dos33::type::kBinary, binary(0x5800, file_of(576, 5, true))}}).image;
}

TEST(MakeImage, DamagedImagesAndImagesOfNoVolumeAreRefusedAndNothingIsWritten) {
  TempDir scratch;
  const Bytes prodos = prodos_image(scratch.path());
  Bytes cut = prodos;
  cut.resize(9 * 512);  // the directory reads; the files' blocks lie past the end
  Bytes broken_list = dos33_image();
  broken_list[(17 * 16 + 15) * 256 + 0x0B] = 40;  // the first file's T/S list on track 40
  Bytes random_bytes(143360);
  for (std::size_t i = 0; i < random_bytes.size(); ++i) random_bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  struct Case {
    const char* what;
    const char* name;
    Bytes bytes;
    const char* says;
  };
  const Case cases[] = {
      {"ProDOS, cut short", "CUT.po", cut, "CUT.po: /CLIPS/C0"},
      {"DOS 3.3, a list off the disk", "LIST.dsk", broken_list, "LIST.dsk: CAT: "},
      {"zeros named as an image", "ZERO.dsk", Bytes(143360, 0),
       "ZERO.dsk: a damaged disk image: it holds no ProDOS volume or DOS 3.3 disk"},
      {"noise named as an image: a volume header by chance, and damage", "NOISE.2mg", random_bytes, "NOISE.2mg: "},
      {"a part of a block", "ODD.hdv", Bytes(1000, 0), "ODD.hdv: a damaged disk image"},
      {"zeros named otherwise", "ZERO.bin", Bytes(143360, 0), "ZERO.bin: of an unknown kind (143360 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / c.name, c.bytes);
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", c.name});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, std::string("pelnor-make: ") + c.says)) << run.err;
    EXPECT_TRUE(contains(run.err, "pelnor-make: nothing written: 1 SOURCE of 1 could not be used\n")) << run.err;
    EXPECT_FALSE(fs::exists(dir / "BACK.DAT"));
    EXPECT_FALSE(fs::exists(dir / "BACK.NAM"));
    EXPECT_EQ(read_file(dir / c.name), c.bytes);
  }
}

TEST(MakeImage, AnImageIsKnownByItsVolumeWhateverItsName) {
  TempDir dir;
  const Bytes prodos = prodos_image(dir.path());
  write_file(dir / "prodos.img", prodos);
  write_file(dir / "DOS33", dos33_image());
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "prodos.img", "DOS33"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "prodos.img: ProDOS volume /CLIPS, 3 graphics: 3 clip-art files\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "DOS33: DOS 3.3 disk, volume 254, 1 graphic: 1 clip-art file\n")) << run.out;
  EXPECT_EQ(read_file(dir / "BACK.DAT"),
            concat({random_record(0), random_record(1), random_record(2), random_record(5)}));
}

TEST(MakeImage, TheOutputIsNeverWrittenOverTheImageItReads) {
  TempDir dir;
  const Bytes dos = dos33_image();
  write_file(dir / "disk.dsk", dos);
  fs::create_hard_link(dir / "disk.dsk", dir / "BACK.DAT");  // the library's name leads to the image
  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "disk.dsk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "pelnor-make: ")) << run.err;
  EXPECT_EQ(read_file(dir / "disk.dsk"), dos);
  EXPECT_FALSE(fs::exists(dir / "BACK.NAM"));
}

}  // namespace
}  // namespace pelnor::testing
