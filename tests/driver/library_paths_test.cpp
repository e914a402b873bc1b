#include "driver/library_paths.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelnor
