// The name rule and collisions, as a table of wanted names and the names
// they get; then a folder of awkward names through the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "disk/host_read.hpp"
#include "disk/image_file.hpp"
#include "fs/prodos/prodos_name.hpp"
#include "disk/source.hpp"
#include "disk_support.hpp"

namespace pelnor::testing {
namespace {

struct NameCase {
  const char* wanted;
  const char* legal;
};

TEST(DiskNames, EachNameIsMadeLegalByTheRule) {
  const NameCase cases[] = {
      {"SET.A", "SET.A"},                          // already legal
      {"cat.dog", "CAT.DOG"},                      // upper case
      {"1ST.PLACE", "X1ST.PLACE"},                 // a digit first
      {".HIDDEN", "X.HIDDEN"},                     // a '.' first
      {"A B-C_D", "A.B.C.D"},                      // other characters to '.'
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},    // cut to 15
      {"123456789012345", "X12345678901234"},      // the X counts towards the 15
      {"", "X"},
      {"\xC3\xA9t\xC3\xA9", "X..T.."},             // each byte of UTF-8 on its own
      // The extension (the last part, 1-4 characters, after a stem) is kept; the stem is cut.
      {"12345678901.RAG", "X1234567890.RAG"},      // the converter's bitmap of a graphic "12345678901"
      {"12345678901.RAX", "X1234567890.RAX"},
      {"ABCDEFGHIJK.RAG", "ABCDEFGHIJK.RAG"},      // 15 stays
      {"ABCDEFGHIJKL.RAG", "ABCDEFGHIJK.RAG"},     // 16 shortens the stem
      {"1234567890.RAG", "X1234567890.RAG"},       // the X makes 15: stays
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.A", "ABCDEFGHIJKLM.A"},  // one character is an extension
      {"ABCDEFGHIJKLMNOP.PICT", "ABCDEFGHIJ.PICT"},         // four too
      {"ABCDEFGHIJKLM.PLACE", "ABCDEFGHIJKLM.P"},  // five are not: cut as a whole
      {"ABCDEFGHIJKLMNOP.", "ABCDEFGHIJKLMNO"},    // nothing after the last '.'
      {"a very long name.txt", "A.VERY.LONG.TXT"}, // a '.' made from another character counts
      {"ABCDEFGHIJKLMNOPQ.R.RAG", "ABCDEFGHIJK.RAG"},  // only the last part is the extension
      {"RAG", "RAG"},                              // no '.': all stem
      {".RAG", "X.RAG"},                           // all extension: no stem, so no extension
      {"1.2", "X1.2"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(disk::legal_name(c.wanted), c.legal) << c.wanted;
    EXPECT_TRUE(disk::is_legal_name(disk::legal_name(c.wanted))) << c.wanted;
  }
}

TEST(DiskNames, LegalityFollowsTheFormat) {
  EXPECT_TRUE(disk::is_legal_name("A"));
  EXPECT_TRUE(disk::is_legal_name("Z9.9.ABCDEFGHIJ"));
  const char* illegal[] = {"", "9A", ".A", "a", "A/B", "A-B", "ABCDEFGHIJKLMNOP", "A B"};
  for (const char* name : illegal) EXPECT_FALSE(disk::is_legal_name(name)) << name;
}

TEST(DiskNames, CollisionsInOneDirectoryGetNumberedEndings) {
  const NameCase claims[] = {
      {"ART", "ART"},
      {"art", "ART.2"},                            // the same once upper-cased
      {"A.R.T", "A.R.T"},
      {"ART", "ART.3"},                            // the lowest number still free
      {"ART.2", "ART.2.2"},                        // a legal name already handed out
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM.2"},     // cut short to leave room for the ending
      {"1ST", "X1ST"},
      {"X1ST", "X1ST.2"},
  };
  disk::DirectoryNames names;
  for (const NameCase& c : claims) EXPECT_EQ(names.claim(c.wanted), c.legal) << c.wanted;
}

TEST(DiskNames, ACollisionsNumberGoesBeforeTheExtension) {
  const NameCase claims[] = {
      {"README.TXT", "README.TXT"},
      {"readme_txt", "README.2.TXT"},              // the same once made legal
      {"12345678901.RAG", "X1234567890.RAG"},
      {"12345678901.RAX", "X1234567890.RAX"},      // the other kind: no collision
      {"X1234567890.RAG", "X12345678.2.RAG"},      // 15 with ".2": the stem gives two
      {"12345678901.RAG", "X12345678.3.RAG"},
      {".RAG", "X.RAG"},
      {".RAG", "X.RAG.2"},                         // no extension, so the number goes last
      {"X.RAG", "X.2.RAG"},                        // the same legal name, but this one has an extension
      {"ABCDEFGHIJKLM.PLACE", "ABCDEFGHIJKLM.P"},
      {"ABCDEFGHIJKLM.P", "ABCDEFGHIJK.2.P"},
      {"ABCDEFGHIJKLM.PLACE", "ABCDEFGHIJKLM.2"},  // judged before the cut: no extension
      {"A.B.C", "A.B.C"},
      {"A.B.C", "A.B.2.C"},
  };
  disk::DirectoryNames names;
  for (const NameCase& c : claims) EXPECT_EQ(names.claim(c.wanted), c.legal) << c.wanted;
}

TEST(DiskNames, TheStemShortensAsTheNumberGrows) {
  // One name wanted twelve times in one directory: the k-th gets ".k" before its extension.
  const struct {
    const char* wanted;
    std::vector<const char*> given;  // for k = 1, 2, ..., 12
  } cases[] = {
      {"ABCDEFGHIJK.RAG",
       {"ABCDEFGHIJK.RAG", "ABCDEFGHI.2.RAG", "ABCDEFGHI.3.RAG", "ABCDEFGHI.4.RAG", "ABCDEFGHI.5.RAG",
        "ABCDEFGHI.6.RAG", "ABCDEFGHI.7.RAG", "ABCDEFGHI.8.RAG", "ABCDEFGHI.9.RAG", "ABCDEFGH.10.RAG",
        "ABCDEFGH.11.RAG", "ABCDEFGH.12.RAG"}},
      {"readme.txt",
       {"README.TXT", "README.2.TXT", "README.3.TXT", "README.4.TXT", "README.5.TXT", "README.6.TXT",
        "README.7.TXT", "README.8.TXT", "README.9.TXT", "README.10.TXT", "README.11.TXT", "README.12.TXT"}},
      {"ABCDEFGHIJKLMNOPQ",  // no extension: the number at the end, as ever
       {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLM.2", "ABCDEFGHIJKLM.3", "ABCDEFGHIJKLM.4", "ABCDEFGHIJKLM.5",
        "ABCDEFGHIJKLM.6", "ABCDEFGHIJKLM.7", "ABCDEFGHIJKLM.8", "ABCDEFGHIJKLM.9", "ABCDEFGHIJKL.10",
        "ABCDEFGHIJKL.11", "ABCDEFGHIJKL.12"}},
      {"A.PICT",
       {"A.PICT", "A.2.PICT", "A.3.PICT", "A.4.PICT", "A.5.PICT", "A.6.PICT", "A.7.PICT", "A.8.PICT",
        "A.9.PICT", "A.10.PICT", "A.11.PICT", "A.12.PICT"}},
  };
  for (const auto& c : cases) {
    disk::DirectoryNames names;
    for (std::size_t k = 0; k < c.given.size(); ++k) {
      const std::string name = names.claim(c.wanted);
      EXPECT_EQ(name, c.given[k]) << c.wanted << " for the " << k + 1 << "th time";
      EXPECT_TRUE(disk::is_legal_name(name)) << name;
    }
  }
}

// The rule itself, asked name by name: the legal name if free, else the
// lowest number from 2 whose ending, put before the extension (or at the
// end when there is none) with the stem cut to leave it room, gives a name
// still free.
std::string by_the_rule(const std::string& wanted, std::set<std::string>& taken) {
  const disk::LegalParts parts = disk::legal_parts(wanted);
  std::string name = parts.stem + parts.extension;
  for (unsigned n = 2; taken.count(name) != 0; ++n) {
    const std::string ending = "." + std::to_string(n);
    const std::size_t room = disk::kNameMax - ending.size() - parts.extension.size();
    name = parts.stem.substr(0, std::min(room, parts.stem.size())) + ending + parts.extension;
  }
  taken.insert(name);
  return name;
}

TEST(DiskNames, ThousandsOfCollidingNamesAreNumberedByTheRule) {
  // One long name wanted again and again, with numbered names of its own
  // taken ahead of their turn and other names that cut to the same stem.
  std::vector<std::string> wanted;
  for (int i = 0; i < 2000; ++i) {
    wanted.push_back("AAAAAAAAAAAAAAAA");
    if (i % 97 == 0) wanted.push_back("AAAAAAAAAAAA." + std::to_string(i + 20));
    if (i % 149 == 0) wanted.push_back("AAAAAAAAAAAAAAB");
    if (i % 10 == 0) wanted.push_back("SET" + std::to_string(i % 30));
    // A long name with an extension, numbered names of its own taken early,
    // and two names that are one legal name but numbered apart.
    if (i % 2 == 0) wanted.push_back("12345678901234.RAG");
    if (i % 89 == 0) wanted.push_back("X12345." + std::to_string(i / 2 + 30) + ".RAG");
    if (i % 3 != 0) wanted.push_back(".RAG");  // twice as often, so a counter they shared would skip
    if (i % 3 == 0) wanted.push_back("X.RAG");
  }
  disk::DirectoryNames names;
  std::set<std::string> taken;
  std::set<std::string> given;
  for (const std::string& w : wanted) {
    const std::string name = names.claim(w);
    ASSERT_EQ(name, by_the_rule(w, taken)) << w << " after " << given.size() << " names";
    EXPECT_TRUE(disk::is_legal_name(name)) << name;
    EXPECT_TRUE(given.insert(name).second) << name << " handed out twice";
  }
}

TEST(DiskNames, TenThousandOfOneNameTakeEachNumberInTurn) {
  // Alone in its directory, the k-th file wanting a name gets the ending .k
  // (from the second on), the name cut shorter as the number grows.
  const std::string wanted = "AAAAAAAAAAAAAAAA";
  disk::DirectoryNames names;
  EXPECT_EQ(names.claim(wanted), "AAAAAAAAAAAAAAA");
  for (unsigned k = 2; k <= 10000; ++k) {
    const std::string ending = "." + std::to_string(k);
    ASSERT_EQ(names.claim(wanted), std::string(disk::kNameMax - ending.size(), 'A') + ending) << k;
  }
  disk::DirectoryNames again;
  for (unsigned k = 1; k < 10; ++k) again.claim(wanted);
  EXPECT_EQ(again.claim(wanted), "AAAAAAAAAAAA.10");  // a digit more, a letter less
}

TEST(DiskNames, AFolderOfAwkwardNamesIsRenamedAndSaysSo) {
  TempDir dir;
  std::filesystem::create_directory(dir / "odd files");
  // No two differ in case alone, so a case-blind host keeps all four.
  const std::vector<std::string> names{"1st place", "1ST.PLACE", "readme_txt", "README.TXT"};
  for (std::size_t i = 0; i < names.size(); ++i) write_file(dir / "odd files" / names[i], Bytes(i + 1, 0x41));
  const ProgramRun run = run_disk(dir.path(), {"-o", "ODD.po", "odd files"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A folder's files go in byte order of their names: "1ST.PLACE" < "1st place" < "README.TXT" < "readme_txt".
  EXPECT_NE(run.out.find("odd files -> ODD.FILES\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("odd files/1ST.PLACE -> ODD.FILES/X1ST.PLACE\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("odd files/1st place -> ODD.FILES/X1ST.PLACE.2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("odd files/readme_txt -> ODD.FILES/README.2.TXT\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("README.TXT ->"), std::string::npos) << "a legal name is not renamed";
  const ReadBack back = read_back(dir / "ODD.po");
  EXPECT_TRUE(back.catalog.clean());
  const std::map<std::string, Bytes> files = catalog_files(back);
  const std::map<std::string, Bytes> expected{
      {"/ODD.FILES/X1ST.PLACE", Bytes(2, 0x41)},
      {"/ODD.FILES/X1ST.PLACE.2", Bytes(1, 0x41)},
      {"/ODD.FILES/README.TXT", Bytes(4, 0x41)},
      {"/ODD.FILES/README.2.TXT", Bytes(3, 0x41)},
  };
  EXPECT_EQ(files, expected);
  EXPECT_EQ(back.catalog.volume_name, "ODD.FILES");
}

// Names outside ASCII reach the host only as paths: on Windows a narrow
// string would go through the code page, where "αβ" has no place.
TEST(DiskNames, AFolderNamedOutsideAsciiIsReadByItsPaths) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"caf\u00E9");
  std::filesystem::create_directory(folder);
  const struct {
    std::u8string host;
    const char* name;  // as the source gives it: UTF-8
    Bytes bytes;
  } files[] = {
      {u8"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9", {1, 2}},
      {u8"\u03B1\u03B2", "\xCE\xB1\xCE\xB2", {3}},  // in byte order of the names
  };
  for (const auto& f : files) write_file(folder / std::filesystem::path(f.host), f.bytes);
  const disk::HostRead read = disk::read_regular_path(folder / std::filesystem::path(files[1].host), 16, "16 bytes");
  EXPECT_EQ(read.bytes, files[1].bytes);
  EXPECT_EQ(read.problem, "");

  const disk::SourceLoad load = disk::load_folder(folder, std::nullopt);
  ASSERT_TRUE(load.source.has_value()) << (load.failures.empty() ? "" : load.failures.front().reason);
  const disk::Source& source = *load.source;
  EXPECT_EQ(source.base_name, "caf\xC3\xA9");
  EXPECT_EQ(source.base_path, folder);
  ASSERT_EQ(source.files.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(source.files[i].name, files[i].name);
    EXPECT_EQ(source.files[i].bytes, files[i].bytes);
    EXPECT_GT(source.files[i].time, disk::Seconds{}) << "its modification time was read";
  }
  EXPECT_GT(source.time, disk::Seconds{});
}

}  // namespace
}  // namespace pelnor::testing
