#include "library/library_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include "io/host_files.hpp"

#include "support/files.hpp"
#include "support/graphics.hpp"

namespace pelnor {
namespace {

using testing::Bytes;

struct OpenFile {
  explicit OpenFile(const std::filesystem::path& path) : fd(open_input_file(path.string())) {}
  ~OpenFile() { close_file(fd); }
  int fd;
};

TEST(ReadGraphicRecord, ReadsWholeRecordsInOrderAndDropsATrailingFragment) {
  testing::TempDir tmp;
  const Bytes first = testing::random_record(1), second = testing::random_record(2);
  testing::write_file(tmp / "L.DAT", testing::concat({first, second, Bytes(571, 0xEE)}));
  OpenFile file(tmp / "L.DAT");
  GraphicRecord record{};
  ASSERT_EQ(read_graphic_record(file.fd, record), ReadOutcome::record);
  EXPECT_EQ(Bytes(record.begin(), record.end()), first);
  ASSERT_EQ(read_graphic_record(file.fd, record), ReadOutcome::record);
  EXPECT_EQ(Bytes(record.begin(), record.end()), second);
  EXPECT_EQ(read_graphic_record(file.fd, record), ReadOutcome::end);
  EXPECT_EQ(read_graphic_record(file.fd, record), ReadOutcome::end);
}

TEST(ReadGraphicRecord, EmptyFileEndsAtOnce) {
  testing::TempDir tmp;
  testing::write_file(tmp / "L.DAT", {});
  OpenFile file(tmp / "L.DAT");
  GraphicRecord record{};
  EXPECT_EQ(read_graphic_record(file.fd, record), ReadOutcome::end);
}

TEST(ReadGraphicRecord, ADirectoryIsAReadError) {
  testing::TempDir tmp;
  OpenFile dir(tmp.path());
  GraphicRecord record{};
  EXPECT_EQ(read_graphic_record(dir.fd, record), ReadOutcome::error);
}

TEST(ReadGraphicRecord, GathersARecordThatArrivesInPieces) {
  int pipe_fds[2];
#ifdef _WIN32
  ASSERT_EQ(::_pipe(pipe_fds, 4096, _O_BINARY), 0);
#else
  ASSERT_EQ(::pipe(pipe_fds), 0);
#endif
  const Bytes graphic = testing::random_record(3);
  ASSERT_EQ(::write(pipe_fds[1], graphic.data(), 100), 100);
  ASSERT_EQ(::write(pipe_fds[1], graphic.data() + 100, 472), 472);
  ::close(pipe_fds[1]);
  GraphicRecord record{};
  EXPECT_EQ(read_graphic_record(pipe_fds[0], record), ReadOutcome::record);
  EXPECT_EQ(Bytes(record.begin(), record.end()), graphic);
  EXPECT_EQ(read_graphic_record(pipe_fds[0], record), ReadOutcome::end);
  ::close(pipe_fds[0]);
}

TEST(ReadNameRecord, CutsByteFifteenAndKeepsTheSpareNul) {
  testing::TempDir tmp;
  testing::write_file(tmp / "L.NAM", testing::concat({testing::name_record("ABCDEFGHIJKLMNOP"),
                                                      testing::name_record("cat"), Bytes(15, 'Z')}));
  OpenFile file(tmp / "L.NAM");
  NameBuffer names;
  names.fill(0x77);
  names[16] = 0;
  ASSERT_EQ(read_name_record(file.fd, names), ReadOutcome::record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data())), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(names[15], 0);
  EXPECT_EQ(names[16], 0);
  ASSERT_EQ(read_name_record(file.fd, names), ReadOutcome::record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data())), "cat");
  EXPECT_EQ(read_name_record(file.fd, names), ReadOutcome::end);  // a 15-byte fragment
  EXPECT_EQ(read_name_record(file.fd, names), ReadOutcome::end);
}

}  // namespace
}  // namespace pelnor
