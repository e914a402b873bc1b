// Dates: the ProDOS words for times across the format's hundred years and
// just outside them, and SOURCE_DATE_EPOCH making an image reproducible.
#include <gtest/gtest.h>

#include <chrono>

#include "fs/prodos/prodos_date.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

using namespace std::chrono;

struct DateCase {
  sys_seconds when;
  std::uint16_t date;
  std::uint16_t time;
};

sys_seconds at(int y, unsigned m, unsigned d, int hh, int mm) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm};
}

TEST(DiskDates, WordsAcrossTheHundredYears) {
  const DateCase cases[] = {
      {at(1940, 1, 1, 0, 0), 0x5021, 0x0000},     // year 40: 40 << 9 | 1 << 5 | 1
      {at(1999, 12, 31, 23, 59), 0xC79F, 0x173B},  // 99 << 9 | 12 << 5 | 31; 23 << 8 | 59
      {at(2000, 1, 1, 0, 0), 0x0021, 0x0000},     // year 0
      {at(2026, 1, 31, 14, 5), 0x343F, 0x0E05},
      {at(2039, 12, 31, 23, 59), 0x4F9F, 0x173B},  // the last day there is
      {at(1939, 12, 31, 23, 59), 0, 0},            // before: no date
      {at(2040, 1, 1, 0, 0), 0, 0},                // after: no date
      {sys_seconds{seconds{2'069'000'000'000}}, 0, 0},  // year 67534, not 1998 by a 16-bit wrap
  };
  for (const DateCase& c : cases) {
    const disk::ProdosDate got = disk::encode_date(c.when);
    EXPECT_EQ(got.date, c.date) << disk::format_date(got);
    EXPECT_EQ(got.time, c.time) << disk::format_date(got);
  }
}

TEST(DiskDates, ShownAsTheyRead) {
  EXPECT_EQ(disk::format_date({0x343F, 0x0E05}), "2026-01-31 14:05");
  EXPECT_EQ(disk::format_date({0xC79F, 0x173B}), "1999-12-31 23:59");
  EXPECT_EQ(disk::format_date({0x5021, 0x0000}), "1940-01-01 00:00");  // year 40, the first there is
  EXPECT_EQ(disk::format_date({0x4F9F, 0x173B}), "2039-12-31 23:59");  // year 39, the last
  EXPECT_EQ(disk::format_date({0, 0}), "<no date>");
  EXPECT_EQ(disk::format_date({0x01A1, 0}), "$01A1/$0000");  // month 13
}

TEST(DiskDates, EpochTextIsWholeSeconds) {
  EXPECT_EQ(disk::parse_epoch("1767225600"), sys_seconds{seconds{1767225600}});
  EXPECT_EQ(disk::parse_epoch("0"), sys_seconds{seconds{0}});
  for (const char* bad : {"", "-1", "12a", "1.5", " 1"}) EXPECT_FALSE(disk::parse_epoch(bad)) << bad;
}

TEST(DiskDates, SourceDateEpochMakesTheSameImageTwice) {
  TempDir dir;
  write_named_library(dir / "LIB", 12, 5);
  const ScopedEnv epoch("SOURCE_DATE_EPOCH", "1767225600");  // 2026-01-01 00:00 UTC
  ASSERT_EQ(run_disk(dir.path(), {"-o", "ONE.po", "LIB"}).status, 0);
  ASSERT_EQ(run_disk(dir.path(), {"-o", "TWO.po", "LIB"}).status, 0);
  EXPECT_EQ(read_file(dir / "ONE.po"), read_file(dir / "TWO.po"));
  const ReadBack back = read_back(dir / "ONE.po");
  ASSERT_FALSE(back.catalog.entries.empty());
  for (const disk::CatalogEntry& entry : back.catalog.entries) {
    EXPECT_EQ(entry.created, (disk::ProdosDate{0x3421, 0x0000})) << entry.path;  // 26 << 9 | 1 << 5 | 1
    EXPECT_EQ(entry.modified, entry.created) << entry.path;
  }
}

TEST(DiskDates, AFolderFileTakesItsModificationTime) {
  const ScopedEnv no_epoch("SOURCE_DATE_EPOCH", "");  // as a package build may have set it
  TempDir dir;
  std::filesystem::create_directory(dir / "F");
  write_file(dir / "F" / "OLD", Bytes{1});
  const auto target = sys_days{year{1987} / 6 / 15} + hours{9} + minutes{30} + seconds{30};
  const auto file_time = std::filesystem::file_time_type::clock::now() +
                         duration_cast<std::filesystem::file_time_type::duration>(target - system_clock::now());
  std::filesystem::last_write_time(dir / "F" / "OLD", file_time);
  ASSERT_EQ(run_disk(dir.path(), {"F"}).status, 0);
  const ReadBack back = read_back(dir / "F.po");
  ASSERT_NE(back.find("/F/OLD"), nullptr);
  EXPECT_EQ(disk::format_date(back.find("/F/OLD")->modified), "1987-06-15 09:30");
}

}  // namespace
}  // namespace pelnor::testing
