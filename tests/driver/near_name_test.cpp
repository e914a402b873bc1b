#include "driver/near_name.hpp"

#include <gtest/gtest.h>

namespace pelnor {
namespace {

TEST(NearestDataFile, FindsTheLibraryMeantAndNothingFarther) {
  const struct Case {
    const char* wanted;
    std::vector<std::string> names;
    const char* found;
  } cases[] = {
      {"sample.DAT", {"SAMPLE.DAT", "SAMPLE.NAM"}, "SAMPLE.DAT"},  // another case
      {"Art.DAT", {"art.dat"}, "art.dat"},                         // both parts of another case
      {"SAMPL.DAT", {"SAMPLE.DAT"}, "SAMPLE.DAT"},                 // one left out
      {"SAMPLEE.DAT", {"SAMPLE.DAT"}, "SAMPLE.DAT"},               // one too many
      {"SAMPEL.DAT", {"SAMPLE.DAT"}, "SAMPLE.DAT"},                // two swapped: one edit
      {"SMPLE2.DAT", {"SAMPLE.DAT"}, "SAMPLE.DAT"},                // two edits in a long stem
      {"SMPL.DAT", {"SAMPLE.DAT"}, ""},                            // two edits in a short one: too far
      {"SAMPL.DAT", {"SAMPLE.NAM", "SAMPLE.TXT", "SAMPLE"}, ""},   // no data file
      {"AB.DAT", {"AC.DAT"}, ""},                                  // a short stem: its case only
      {"AB.DAT", {"ab.DAT"}, "ab.DAT"},
      {"ART.DAT", {"PART.DAT", "ARTS.DAT", "ART2.DAT"}, "ART2.DAT"},  // a tie: the first in byte order
      {"CATS.DAT", {"CAST.DAT", "cats.dat"}, "cats.dat"},              // the nearest wins
      {"CAT.DAT", {"CAT.DAT"}, ""},                                    // itself is not a hint
      {"SAMPLE", {"SAMPLE.DAT"}, ""},                                  // not a data file's name
      {".DAT", {"A.DAT", ".dat"}, ".dat"},                             // the empty stem
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_data_file(c.wanted, c.names), c.found) << c.wanted;
  }
}

}  // namespace
}  // namespace pelnor
