// The rule that makes any name a legal DOS 3.3 name, and the numbers that
// tell apart names meeting in one catalog.
#include <gtest/gtest.h>

#include "fs/dos33/disk_writer.hpp"
#include "fs/dos33/dos33_name.hpp"

#include <set>

namespace pelnor::testing::dos33 {
namespace {

namespace d33 = disk::dos33;
using disk::Bytes;

struct NameCase {
  const char* given;
  const char* legal;
};

TEST(DiskDos33Names, MadeLegalByOneRule) {
  const NameCase cases[] = {
      {"PIC", "PIC"},
      {"pic.a", "PIC.A"},                       // upper case: an Apple II+ shows no lower case
      {"1ST.PLACE", "X1ST.PLACE"},               // a letter first
      {"SET A, B", "SET A. B"},                  // the comma separates DOS's command words
      {"tab\there", "TAB.HERE"},                 // control characters
      {"caf\xC3\xA9", "CAF.."},                  // each byte of a UTF-8 character
      {"{x}~", "X.X.."},                         // $7B-$7E are not shown on a II+
      {"`GRAVE", "X.GRAVE"},                     // nor $60
      {"[A]^_@", "X[A]^_@"},                     // $20-$5F is kept
      {"HELLO WORLD", "HELLO WORLD"},            // spaces inside are kept
      {"NAME   ", "NAME"},                       // trailing spaces would be lost as padding
      {"   ", "X"},
      {"", "X"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"},  // cut to 30
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABC DEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZABC"},  // the cut's space dropped
      {"9", "X9"},
  };
  for (const NameCase& c : cases) {
    const std::string legal = d33::legal_name(c.given);
    EXPECT_EQ(legal, c.legal) << "given " << c.given;
    EXPECT_TRUE(d33::is_legal_name(legal)) << legal;
    EXPECT_EQ(d33::legal_name(legal), legal) << "a legal name is its own legal form";
  }
}

TEST(DiskDos33Names, LegalityChecks) {
  EXPECT_TRUE(d33::is_legal_name("A"));
  EXPECT_TRUE(d33::is_legal_name("PRINT SHOP.GRAPHIC 1"));
  EXPECT_TRUE(d33::is_legal_name(std::string(30, 'Z')));
  EXPECT_FALSE(d33::is_legal_name(std::string(31, 'Z')));
  EXPECT_FALSE(d33::is_legal_name(""));
  EXPECT_FALSE(d33::is_legal_name("1A"));
  EXPECT_FALSE(d33::is_legal_name("a"));
  EXPECT_FALSE(d33::is_legal_name("A,B"));
  EXPECT_FALSE(d33::is_legal_name("A\x07"));
  EXPECT_FALSE(d33::is_legal_name("A "));
  EXPECT_FALSE(d33::is_legal_name("A\xC1"));
}

struct ClaimCase {
  std::vector<std::string> wanted;
  std::vector<std::string> given;
};

TEST(DiskDos33Names, CollisionsNumberedBeforeTheExtension) {
  const std::string long_pic = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.PIC";  // 30
  const std::string long_tail = "A.BCDEFGHIJKLMNOPQRSTUVWXYZ12";  // 29: its extension leaves no room
  const ClaimCase cases[] = {
      {{"PIC.A", "pic.a", "PIC.A"}, {"PIC.A", "PIC.2.A", "PIC.3.A"}},
      {{"ART", "art"}, {"ART", "ART.2"}},
      {{"A.2", "A", "A"}, {"A.2", "A", "A.3"}},                       // the lowest number free
      {{"SET.A.PIC", "SET.A.PIC"}, {"SET.A.PIC", "SET.A.2.PIC"}},     // the last '.' begins the extension
      {{long_pic, long_pic}, {long_pic, "ABCDEFGHIJKLMNOPQRSTUVWX.2.PIC"}},
      {{long_tail, long_tail}, {long_tail, "A.BCDEFGHIJKLMNOPQRSTUVWXYZ1.2"}},
      {{"1ST", "X1ST"}, {"X1ST", "X1ST.2"}},                          // names meet once legal
  };
  for (const ClaimCase& c : cases) {
    d33::CatalogNames names;
    for (std::size_t i = 0; i < c.wanted.size(); ++i) {
      const std::string name = names.claim(c.wanted[i]);
      EXPECT_EQ(name, c.given[i]) << "claim " << i << " of " << c.wanted[0];
      EXPECT_TRUE(d33::is_legal_name(name)) << name;
    }
  }
}

TEST(DiskDos33Names, ManyOfOneNameAllDiffer) {
  d33::CatalogNames names;
  std::set<std::string> seen;
  for (int i = 0; i < 105; ++i) seen.insert(names.claim("PICTURE.PIC"));
  EXPECT_EQ(seen.size(), 105u);
  EXPECT_EQ(seen.count("PICTURE.105.PIC"), 1u);
}

TEST(DiskDos33Names, TheWriterReportsEveryRename) {
  std::vector<d33::FileToWrite> files{
      {"art", d33::type::kBinary, Bytes(4, 0)},
      {"ART", d33::type::kBinary, Bytes(4, 0)},
      {"KEPT", d33::type::kBinary, Bytes(4, 0)},
      {"1st place", d33::type::kBinary, Bytes(4, 0)},
  };
  const d33::DiskWriteResult result = d33::write_disk(254, files);
  ASSERT_TRUE(result.written) << result.problem;
  ASSERT_EQ(result.renames.size(), 3u);
  EXPECT_EQ(result.renames[0].from, "art");
  EXPECT_EQ(result.renames[0].to, "ART");
  EXPECT_EQ(result.renames[1].from, "ART");
  EXPECT_EQ(result.renames[1].to, "ART.2");
  EXPECT_EQ(result.renames[2].from, "1st place");
  EXPECT_EQ(result.renames[2].to, "X1ST PLACE");
}

}  // namespace
}  // namespace pelnor::testing::dos33
