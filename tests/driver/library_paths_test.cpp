#include "driver/library_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "io/host_files.hpp"
#include "support/files.hpp"

namespace pelnor {
namespace {

TEST(DeriveLibraryPaths, CutsOnlyAnExtensionOfTheLastComponent) {
  struct Case { const char* argument; const char* base; };
  const Case cases[] = {
      {"ART.DAT", "ART"},
      {"ART", "ART"},
      {"ART.XYZ", "ART"},
      {"art.dat", "art"},
      {"LIBS/ART.V2.DAT", "LIBS/ART.V2"},
      {"LIBS.OLD/ART", "LIBS.OLD/ART"},
      {"LIBS.OLD/ART.DAT", "LIBS.OLD/ART"},
      {"ART.", "ART"},
      {"./ART", "./ART"},
      {"../ART", "../ART"},
      {"../ART.DAT", "../ART"},
      {".DAT", ""},
      {"", ""},
      {"/abs/lib.d/ART.NAM", "/abs/lib.d/ART"},
      {"dir/.DAT", "dir/"},
  };
  for (const Case& c : cases) {
    const LibraryPaths paths = derive_library_paths(c.argument);
    EXPECT_EQ(paths.base, c.base) << c.argument;
    EXPECT_EQ(paths.data_file, std::string(c.base) + ".DAT") << c.argument;
    EXPECT_EQ(paths.name_file, std::string(c.base) + ".NAM") << c.argument;
  }
}

TEST(DeriveLibraryPaths, HasNoLengthLimit) {
  const std::string long_name(10000, 'a');
  const LibraryPaths paths = derive_library_paths(long_name + ".DAT");
  EXPECT_EQ(paths.base, long_name);
  EXPECT_EQ(paths.data_file.size(), 10004U);
}

TEST(DeriveLibraryPaths, KnowsThePlatformsSeparators) {
  struct Case { const char* argument; const char* base; };
#ifdef _WIN32
  const Case cases[] = {
      {"C:ART.DAT", "C:ART"},
      {"LIBS.OLD\\ART", "LIBS.OLD\\ART"},
      {"C:\\LIBS.OLD\\ART.DAT", "C:\\LIBS.OLD\\ART"},
      {"LIBS.OLD/ART", "LIBS.OLD/ART"},
      {"D:.DAT", "D:"},
  };
#else
  // A backslash or a colon is an ordinary character of a POSIX file name.
  const Case cases[] = {
      {"LIBS.OLD\\ART", "LIBS"},
      {"C:ART.DAT", "C:ART"},
      {"LIBS.OLD/ART", "LIBS.OLD/ART"},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(base_name_of(c.argument), c.base) << c.argument;
}

TEST(FolderOf, GivesTheFolderPartOrTheCurrentFolder) {
  struct Case { const char* path; const char* folder; };
  const Case cases[] = {
      {"ART.DAT", "."},
      {"LIBS/ART.DAT", "LIBS/"},
      {"LIBS/.DAT", "LIBS/"},
      {"./.DAT", "./"},
      {"..DAT", "."},
      {"/ART.DAT", "/"},
#ifdef _WIN32
      {"C:ART.DAT", "C:"},
      {"LIBS\\ART.DAT", "LIBS\\"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
}

// On a file system blind to case (Windows, macOS by default) the upper-case
// name opens the lower-case file: either spelling is right there.
bool names_agree(const std::string& found, const std::string& expected, bool case_blind) {
  if (!case_blind) return found == expected;
  return std::equal(found.begin(), found.end(), expected.begin(), expected.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// A library copied from a PC often has lower-case extensions.
TEST(DeriveLibraryPaths, FindsLowerCaseExtensionsEachOnItsOwn) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
    const char* data;
    const char* names;
  };
  const Case cases[] = {
      {"neither: the upper-case names", {}, "ART.DAT", "ART.NAM"},
      {"lower case only", {"ART.dat", "ART.nam"}, "ART.dat", "ART.nam"},
      {"both: upper case wins", {"ART.DAT", "ART.dat", "ART.NAM", "ART.nam"}, "ART.DAT", "ART.NAM"},
      {"mixed", {"ART.DAT", "ART.nam"}, "ART.DAT", "ART.nam"},
      {"mixed the other way", {"ART.dat", "ART.NAM"}, "ART.dat", "ART.NAM"},
      {"other cases are not looked for", {"ART.Dat", "ART.Nam"}, "ART.DAT", "ART.NAM"},
  };
  for (const Case& c : cases) {
    testing::TempDir tmp;
    testing::write_file(tmp / "probe", {1});
    const bool case_blind = std::filesystem::exists(tmp / "PROBE");
    for (const char* file : c.files) testing::write_file(tmp / file, {1});
    const std::string base = (tmp / "ART").string();
    for (const std::string& argument : {base, base + ".DAT", base + ".dat"}) {
      const LibraryPaths paths = derive_library_paths(argument);
      EXPECT_EQ(paths.base, base) << c.what;
      EXPECT_PRED3(names_agree, paths.data_file, (tmp / c.data).string(), case_blind) << c.what;
      EXPECT_PRED3(names_agree, paths.name_file, (tmp / c.names).string(), case_blind) << c.what;
    }
  }
}

}  // namespace
}  // namespace pelnor
