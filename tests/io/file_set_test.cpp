// Several finished files put in place as one result: all of them, or every
// name left as it was (the very file it held, not a copy), with no
// temporary file or backup left either way.
#include "io/file_set.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "io/host_files.hpp"
#include "support/files.hpp"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// A folder with the earlier files A (also named KEEP, a hard link) and C, no
// B, and a new file staged for each of A, B and C.
struct Scene {
  Scene() {
    testing::write_file(tmp / "A", Bytes{1});
    fs::create_hard_link(tmp / "A", tmp / "KEEP");
    testing::write_file(tmp / "C", Bytes{3});
    EXPECT_TRUE(open_folder(tmp.path().string(), folder));
    for (const char* name : {"A", "B", "C"}) {
      StagedFile file{name, {}};
      const int fd = create_temporary_in(folder, name, file.temporary);
      const Bytes bytes{static_cast<std::uint8_t>(name[0])};
      EXPECT_TRUE(fd >= 0 && write_fully(fd, bytes.data(), bytes.size()) && close_file(fd));
      staged.push_back(file);
    }
  }
  ~Scene() { close_folder(folder); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void expect_as_before(const SetPlacement& placement) const {
    EXPECT_FALSE(placement.placed);
    EXPECT_TRUE(placement.as_before());
    ASSERT_EQ(placement.targets.size(), 3u);
    EXPECT_TRUE(placement.targets[0].had_earlier);
    EXPECT_FALSE(placement.targets[1].had_earlier);
    EXPECT_TRUE(placement.left.empty());
    const std::map<std::string, Bytes> before{{"A", Bytes{1}}, {"C", Bytes{3}}, {"KEEP", Bytes{1}}};
    EXPECT_EQ(testing::read_tree(tmp.path()), before) << "no new file, no temporary, no backup";
    EXPECT_TRUE(fs::equivalent(tmp / "A", tmp / "KEEP")) << "A is the very file it was";
  }

  testing::TempDir tmp;
  HostFolder folder;
  std::vector<StagedFile> staged;
};

TEST(FileSet, PutsEveryFileInPlace) {
  const Scene scene;
  const SetPlacement placement = place_file_set(scene.folder, scene.staged);
  EXPECT_TRUE(placement.placed) << placement.problem;
  EXPECT_FALSE(placement.as_before());
  const std::map<std::string, Bytes> after{{"A", Bytes{'A'}}, {"B", Bytes{'B'}}, {"C", Bytes{'C'}}, {"KEEP", Bytes{1}}};
  EXPECT_EQ(testing::read_tree(scene.tmp.path()), after) << "a second name of an earlier file keeps it";
}

// The first rename, one onto a name that had no file, and the last: every
// file already renamed goes back, a new one that had no earlier is removed.
TEST(FileSet, ARenameThatFailsAnywherePutsEveryFileBack) {
  for (const char* failing : {"A", "B", "C"}) {
    SCOPED_TRACE(failing);
    const Scene scene;
    fail_renames_onto(failing);
    const SetPlacement placement = place_file_set(scene.folder, scene.staged);
    fail_renames_onto("");
    EXPECT_EQ(placement.failed, static_cast<std::size_t>(failing[0] - 'A'));
    EXPECT_EQ(placement.problem.rfind("cannot be put in place: ", 0), 0u) << placement.problem;
    scene.expect_as_before(placement);
  }
}

// A name that cannot be given up (here a folder; an immutable file, or
// another user's in a sticky folder, fails its move aside the same way)
// stops the set before any new file lands, and the earlier A goes back.
TEST(FileSet, ANameThatCannotBeGivenUpStopsTheSetBeforeAnythingLands) {
  const Scene scene;
  fs::create_directory(scene.tmp / "B");
  testing::write_file(scene.tmp / "B" / "inside", Bytes{9});
  const SetPlacement placement = place_file_set(scene.folder, scene.staged);
  EXPECT_FALSE(placement.placed);
  EXPECT_EQ(placement.failed, 1u);
  EXPECT_EQ(placement.problem.rfind("cannot be replaced: ", 0), 0u) << placement.problem;
  EXPECT_TRUE(placement.as_before());
  const std::map<std::string, Bytes> before{{"A", Bytes{1}}, {"B/inside", Bytes{9}}, {"C", Bytes{3}}, {"KEEP", Bytes{1}}};
  EXPECT_EQ(testing::read_tree(scene.tmp.path()), before);
  EXPECT_TRUE(fs::equivalent(scene.tmp / "A", scene.tmp / "KEEP"));
}

}  // namespace
}  // namespace pelnor
