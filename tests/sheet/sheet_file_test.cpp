#include "sheet/sheet_file.hpp"

#include <gtest/gtest.h>

#include "io/host_files.hpp"

#include <filesystem>

#include "support/files.hpp"
#include "support/output_folder.hpp"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

using OpenDir = testing::OutputFolder;

TEST(SheetFileName, IsSetDotLetter) {
  EXPECT_EQ(view_of(sheet_file_name('A')), "SET.A");
  EXPECT_EQ(view_of(sheet_file_name('0')), "SET.0");
  EXPECT_EQ(view_of(sheet_file_name('9')), "SET.9");
}

TEST(SheetFile, HoldsExactlyTheImageAndReplacesAnOlderFile) {
  testing::TempDir tmp;
  testing::write_file(tmp / "SET.B", testing::Bytes(10000, 0x11));
  OpenDir out(tmp.path());
  ScreenImage screen;
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
  const FileName name = sheet_file_name('B');
  const int fd = create_sheet_file(out.dir, name);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write_sheet_file(out.dir, name, fd, screen), Fault::none);
  EXPECT_EQ(testing::read_file(tmp / "SET.B"), testing::Bytes(screen.begin(), screen.end()));
}

TEST(SheetFile, CannotBeCreatedWhereADirectoryHasItsName) {
  testing::TempDir tmp;
  fs::create_directory(tmp / "SET.C");
  OpenDir out(tmp.path());
  EXPECT_EQ(create_sheet_file(out.dir, sheet_file_name('C')), -1);
}

TEST(SheetFile, AFullDiskIsReportedAndNoFileIsLeft) {
  testing::TempDir tmp;
  OpenDir out(tmp.path());
  const FileName name = sheet_file_name('D');
  fail_writes_onto("SET.D");
  const int fd = create_sheet_file(out.dir, name);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write_sheet_file(out.dir, name, fd, ScreenImage{}), Fault::cannot_write);
  fail_writes_onto("");
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "neither the sheet nor its temporary file";
}

}  // namespace
}  // namespace pelnor
