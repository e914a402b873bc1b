/*
 * Checks write_picture_outputs, which writes three files for a graphic: a copy named by the
 * picture name holding the record and four 0xFF bytes, a .RAG bitmap, and a .RAX file with the
 * same two size bytes followed by the run-coded pixel bytes. The bitmap files take the name cut to
 * 11 characters by picture_file_name. A copy that cannot be created stops the graphic, but a .RAG
 * that cannot be created does not. A failed write removes its file and stops the graphic.
 */
#include "picture/picture_outputs.hpp"

#include <gtest/gtest.h>

#include "io/host_files.hpp"

#include <algorithm>
#include <filesystem>

#include "picture/picture_copy.hpp"
#include "picture/run_code.hpp"
#include "support/files.hpp"
#include "support/graphics.hpp"
#include "support/output_folder.hpp"
#include "support/records.hpp"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

class PictureOutputsTest : public ::testing::Test {
 protected:
  PictureResult write(const std::string& name, const Bytes& graphic) {
    const Bytes record_bytes = testing::name_record(name);
    std::copy(record_bytes.begin(), record_bytes.end(), names_.begin());
    names_[15] = 0;
    record_ = testing::to_record(graphic);
    return write_picture_outputs(folder_.dir, names_, record_, bitmap_);
  }

  Bytes file(const std::string& name) { return testing::read_file(tmp_ / name); }

  // tmp_ is declared before folder_, so it is built first and folder_ can take its path.
  testing::TempDir tmp_;
  testing::OutputFolder folder_{tmp_.path()};
  NameBuffer names_{};
  GraphicRecord record_{};
  PictureBitmap bitmap_{};
};

// Skips the two size bytes and decodes the rest into the 13 × 52 = 676 pixel bytes.
Bytes rax_pixels(const Bytes& rax) {
  Bytes pixels(kBitmapPixelBytes);
  const DecodeResult result = decode_runs(rax.data() + 2, rax.size() - 2, pixels.data(), pixels.size());
  EXPECT_EQ(result.status, DecodeStatus::ok);
  return pixels;
}

TEST_F(PictureOutputsTest, WritesTheCopyTheBitmapAndTheCodedBitmap) {
  const Bytes graphic = testing::random_record(5);
  const PictureResult result = write("Happy Birthday", graphic);
  EXPECT_TRUE(result.copy_written);
  EXPECT_FALSE(result.write_failed());
  EXPECT_EQ(file("HAPPY.BIRTHDAY"), testing::concat({graphic, Bytes(4, 0xFF)}));
  const Bytes rag = file("HAPPY.BIRTH.RAG");
  EXPECT_EQ(rag, testing::model_bitmap(graphic));
  const Bytes rax = file("HAPPY.BIRTH.RAX");
  EXPECT_EQ(rax[0], 13);
  EXPECT_EQ(rax[1], 52);
  EXPECT_EQ(rax_pixels(rax), Bytes(rag.begin() + 2, rag.end()));
}

TEST_F(PictureOutputsTest, CopyOfAnInkEndedGraphicStillHasItsTrailer) {
  write("full", testing::filled_record(0xFF));
  EXPECT_EQ(file("FULL"), Bytes(kPictureCopySize, 0xFF));
}

TEST_F(PictureOutputsTest, WholeCodedFilesOfKnownGraphics) {
  struct Case { const char* name; Bytes graphic; Bytes expected_rax; };
  // 676 bytes of 0xFF code as ten runs of 63 (0xFF 0xFF) and one run of 46 (0xEE 0xFF), which
  // makes 24 bytes with the size bytes.
  Bytes blank{0x0D, 0x34};
  for (int i = 0; i < 10; ++i) blank.insert(blank.end(), {0xFF, 0xFF});
  blank.insert(blank.end(), {0xEE, 0xFF});
  Bytes full{0x0D, 0x34};
  // Each row is twelve 0x80 bytes, coded 0xCC 0x80, then 0xF0, which needs its own count byte
  // since it is not below 0xC0. That gives 2 + 52 × 4 = 210 bytes.
  for (int row = 0; row < 52; ++row) full.insert(full.end(), {0xCC, 0x80, 0xC1, 0xF0});
  // The corner pixel makes the first byte 0xFE, coded 0xC1 0xFE. That leaves 675 bytes of 0xFF:
  // ten runs of 63 and one of 45, coded with 0xED.
  Bytes corner{0x0D, 0x34, 0xC1, 0xFE};
  for (int i = 0; i < 10; ++i) corner.insert(corner.end(), {0xFF, 0xFF});
  corner.insert(corner.end(), {0xED, 0xFF});
  Bytes even{0x0D, 0x34};
  for (int row = 0; row < 52; ++row) {
    // 0xAA stays bare while 0xD5 and 0xFA each take 0xC1 in front. That is 20 bytes a row, so 2 +
    // 52 × 20 = 1042.
    for (int i = 0; i < 6; ++i) even.insert(even.end(), {0xAA, 0xC1, 0xD5});
    even.insert(even.end(), {0xC1, 0xFA});
  }
  Bytes corner_graphic = testing::filled_record(0);
  corner_graphic[0] = 0x80;
  const Case cases[] = {
      {"BLANK", testing::filled_record(0x00), blank},
      {"FULL", testing::filled_record(0xFF), full},
      {"CORNER", corner_graphic, corner},
      {"EVEN", testing::filled_record(0xAA), even},
  };
  for (const Case& c : cases) {
    write(c.name, c.graphic);
    EXPECT_EQ(file(std::string(c.name) + ".RAX"), c.expected_rax) << c.name;
  }
  EXPECT_EQ(file("BLANK.RAX").size(), 24U);
  EXPECT_EQ(file("FULL.RAX").size(), 210U);
  EXPECT_EQ(file("CORNER.RAX").size(), 26U);
  EXPECT_EQ(file("EVEN.RAX").size(), 1042U);
}

TEST_F(PictureOutputsTest, UnusableNamesGiveNoFilesAndNoFault) {
  for (const std::string& name : {std::string(), std::string("."), std::string("..")}) {
    const PictureResult result = write(name, testing::random_record(1));
    EXPECT_FALSE(result.copy_written) << name;
    EXPECT_EQ(result.copy.fault, Fault::none) << name;
  }
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(PictureOutputsTest, CopyThatCannotBeCreatedStopsTheGraphic) {
  fs::create_directory(tmp_ / "CAT");
  const PictureResult result = write("cat", testing::random_record(1));
  EXPECT_FALSE(result.copy_written);
  EXPECT_EQ(result.copy.fault, Fault::cannot_create);
  EXPECT_EQ(view_of(result.copy.name), "CAT");
  // Not being able to create a file is reported as a Fault, not as a failed write.
  EXPECT_FALSE(result.write_failed());
  EXPECT_FALSE(fs::exists(tmp_ / "CAT.RAG"));
  EXPECT_FALSE(fs::exists(tmp_ / "CAT.RAX"));
}

TEST_F(PictureOutputsTest, BitmapThatCannotBeCreatedStillGetsItsCodedFile) {
  fs::create_directory(tmp_ / "CAT.RAG");
  const PictureResult result = write("cat", testing::random_record(1));
  EXPECT_TRUE(result.copy_written);
  EXPECT_EQ(result.bitmap.fault, Fault::cannot_create);
  EXPECT_EQ(view_of(result.bitmap.name), "CAT.RAG");
  EXPECT_EQ(result.compressed.fault, Fault::none);
  EXPECT_EQ(view_of(result.compressed.name), "CAT.RAX");
  const Bytes rag = testing::model_bitmap(testing::random_record(1));
  EXPECT_EQ(rax_pixels(file("CAT.RAX")), Bytes(rag.begin() + 2, rag.end()));
}

TEST_F(PictureOutputsTest, FullDiskAtEachFileStopsTheGraphicAndLeavesNoPartialFile) {
  struct Case { const char* full_file; bool copy_written; bool rag_left, rax_left; };
  const Case cases[] = {
      {"CAT", false, false, false},
      {"CAT.RAG", true, false, false},
      {"CAT.RAX", true, true, false},
  };
  for (const Case& c : cases) {
    // fail_writes_onto makes writes to the named file fail until it is given an empty name. The
    // files of the previous case are removed first.
    for (const char* f : {"CAT", "CAT.RAG", "CAT.RAX"}) fs::remove(tmp_ / f);
    fail_writes_onto(c.full_file);
    const PictureResult result = write("cat", testing::random_record(1));
    fail_writes_onto("");
    EXPECT_TRUE(result.write_failed()) << c.full_file;
    EXPECT_EQ(result.copy_written, c.copy_written) << c.full_file;
    // symlink_status looks at the path itself, so not even a dangling link may be left where the
    // failed file was.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / c.full_file))) << c.full_file;
    EXPECT_EQ(fs::exists(tmp_ / "CAT"), c.copy_written) << c.full_file;
    EXPECT_EQ(fs::exists(tmp_ / "CAT.RAG"), c.rag_left) << c.full_file;
    EXPECT_EQ(fs::exists(tmp_ / "CAT.RAX"), c.rax_left) << c.full_file;
  }
}

TEST_F(PictureOutputsTest, NamesAlikeInElevenCharactersShareTheirBitmapFiles) {
  const Bytes first = testing::random_record(1), second = testing::random_record(2);
  write("ABCDEFGHIJKLM", first);
  write("ABCDEFGHIJKXY", second);
  EXPECT_EQ(file("ABCDEFGHIJKLM"), testing::concat({first, Bytes(4, 0xFF)}));
  EXPECT_EQ(file("ABCDEFGHIJKXY"), testing::concat({second, Bytes(4, 0xFF)}));
  // Both names cut to ABCDEFGHIJK, so the second bitmap replaces the first, while the copies,
  // named in full, stay apart.
  EXPECT_EQ(file("ABCDEFGHIJK.RAG"), testing::model_bitmap(second));
}

}  // namespace
}  // namespace pelnor
