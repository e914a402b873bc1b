// A split set of pelnor-disk's back into its library, as a user goes: a
// library (or the folder pelnor made of it) spread over ProDOS 140K, 800K
// or DOS 3.3 volumes with pelnor-disk --split, then pelnor-make given the
// volumes in a shuffled order. The .DAT comes back byte for byte, and the
// .NAM with the names one image of the whole SOURCE gives back; a set
// with a volume missing, given twice, or mixed with another set's is
// refused and nothing is written. The real programs in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "make_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ProgramRun run_disk(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_DISK_EXE, dir, args);
}

// The volumes NAME.1.ext, NAME.2.ext, ... in the folder, in volume order.
std::vector<std::string> volumes_of(const fs::path& dir, const std::string& name, const std::string& extension) {
  std::vector<std::string> volumes;
  for (int k = 1; fs::exists(dir / (name + "." + std::to_string(k) + extension)); ++k) {
    volumes.push_back(name + "." + std::to_string(k) + extension);
  }
  return volumes;
}

std::vector<std::string> shuffled(std::vector<std::string> names, unsigned seed) {
  std::mt19937 rng(seed);
  const std::vector<std::string> original = names;
  while (names.size() > 1 && names == original) std::shuffle(names.begin(), names.end(), rng);
  return names;
}

std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The names a library's graphics come back under from any image of it,
// worked out here rule by rule: its picture name; one already taken (by a
// sheet, an earlier graphic's copy) numbered .2, .3, ... as pelnor-disk
// numbers it; none for a graphic without a usable name (pelnor-disk names
// it LIB.n, which means no name). The names here are short enough that a
// number never cuts them.
std::vector<std::string> names_back(const std::vector<std::string>& names, std::size_t graphics) {
  std::set<std::string> taken;
  for (std::size_t set = 0, first = 0; first < graphics; first += static_cast<std::size_t>(model_set_size(kSetLetters[set])), ++set) {
    taken.insert("SET." + std::string(1, kSetLetters[set]));
  }
  std::vector<std::string> back;
  for (std::size_t k = 0; k < graphics; ++k) {
    const std::string picture = model_picture_name(name_record(k < names.size() ? names[k] : ""));
    if (picture.empty() || picture == "." || picture == "..") {
      taken.insert("LIB." + std::to_string(k + 1));
      back.emplace_back();
      continue;
    }
    std::string name = picture;
    for (int n = 2; taken.count(name) != 0 || name.ends_with(".RAG") || name.ends_with(".RAX"); ++n) {
      name = picture + "." + std::to_string(n);
    }
    taken.insert(name);
    back.push_back(name);
  }
  return back;
}

Bytes name_file(const std::vector<std::string>& names) {
  std::vector<Bytes> records;
  for (const std::string& name : names) records.push_back(name_record(name));
  return concat(records);
}

// 291 graphics of assorted kinds, equal ones among them (the last none
// that is all ink: a sheet cannot tell that one from an empty slot).
std::vector<Bytes> assorted_graphics(std::uint32_t seed) {
  std::vector<Bytes> graphics = random_library(291, seed);
  graphics.back() = random_record(seed + 1000);
  return graphics;
}

// Names the converter keeps and names it changes, names that meet as
// picture names ("my cat", "MY CAT") or in their first 11 characters, a
// sheet's name, a name of "." and empty ones.
std::vector<std::string> assorted_names() {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < 291; ++k) {
    if (k % 7 == 3) {
      names.emplace_back();
    } else if (k % 5 == 1) {
      names.push_back("g" + std::to_string(k) + " x");
    } else if (k % 11 == 2) {
      names.push_back("A LONG NAME " + std::to_string(100 + k));
    } else {
      names.push_back("G" + std::to_string(k));
    }
  }
  names[0] = "my cat";
  names[4] = "MY CAT";
  names[5] = "My Cat";
  names[8] = "set.b";
  names[9] = ".";
  names[12] = "tree";
  names[13] = "tree 2";
  names[14] = "PIC A5";
  return names;
}

std::vector<std::string> first_names(std::size_t count) {
  std::vector<std::string> names = assorted_names();
  names.resize(count);
  return names;
}

struct Collection {
  const char* what;
  std::vector<Bytes> graphics;
  std::vector<std::string> names;  // the .NAM's records; none: no .NAM
};

struct Route {
  const char* what;
  bool from_folder;                // pelnor LIB first, then pelnor-disk takes the folder LIB
  std::vector<std::string> disk;   // pelnor-disk's options
  const char* extension;
  bool make_split;                 // pelnor-make --split: the library comes back as part 1
};

TEST(MakeSplitSet, EveryCollectionComesBackFromItsSplitSetGivenInAnyOrder) {
  const std::vector<Collection> collections = {
      {"291 graphics, assorted names", assorted_graphics(31), assorted_names()},
      {"291 graphics, a .NAM of 100 names", assorted_graphics(32), first_names(100)},
      {"291 graphics, no .NAM", assorted_graphics(33), {}},
  };
  const std::vector<Route> routes = {
      {"library, ProDOS 140K", false, {"--split", "--size", "140k"}, ".po", false},
      {"library, ProDOS 140K, pelnor-make --split", false, {"--split", "--size", "140k"}, ".po", true},
      {"library, ProDOS 800K", false, {"--split", "--size", "800k"}, ".po", false},
      {"library, DOS 3.3", false, {"--dos33", "--split"}, ".dsk", false},
      {"library, DOS 3.3 with sheets", false, {"--dos33", "--split", "--only", "sheets,copies"}, ".dsk", false},
      {"converted folder, ProDOS 140K", true, {"--split", "--size", "140k"}, ".po", false},
      {"converted folder, ProDOS 800K", true, {"--split", "--size", "800k"}, ".po", false},
  };
  unsigned seed = 1;
  for (const Collection& collection : collections) {
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(collection.what) + "; " + route.what);
      TempDir dir;
      write_library(dir / "LIB", collection.graphics, collection.names);
      const std::string source = route.from_folder ? "LIB" : "LIB.DAT";
      if (route.from_folder) {
        ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
      }
      const ProgramRun disk = run_disk(dir.path(), plus(route.disk, {source}));
      ASSERT_EQ(disk.status, 0) << disk.err;
      const std::vector<std::string> volumes = volumes_of(dir.path(), "LIB", route.extension);
      ASSERT_FALSE(volumes.empty());  // three or more, but a folder of sheets alone fits one 800K volume
      // What one image of the whole SOURCE gives back: the names to expect.
      ASSERT_EQ(run_disk(dir.path(), {"-o", "ONE.po", source}).status, 0);
      const ProgramRun one = run_make(dir.path(), {"-o", "ONE", "ONE.po"});
      ASSERT_EQ(one.status, 0) << one.err;

      std::vector<std::string> args = {"-o", "BACK"};
      if (route.make_split) args.push_back("--split");
      const ProgramRun run = run_make(dir.path(), plus(args, shuffled(volumes, seed++)));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      const std::string set = std::string(route.extension) == ".dsk" ? " DOS 3.3 disks" : " ProDOS volumes /LIB.1 to /LIB.";
      if (volumes.size() > 1) {
        EXPECT_TRUE(contains(run.out, "LIB.1" + std::string(route.extension) + " to " + volumes.back() +
                                          ": split set of " + std::to_string(volumes.size()) + set))
            << run.out;
      }
      const std::string sources = volumes.size() == 1 ? "1 SOURCE" : std::to_string(volumes.size()) + " SOURCEs";
      EXPECT_TRUE(contains(run.out, "Total: 291 graphics from " + sources + " in 1 library\n")) << run.out;
      const std::string back = route.make_split ? "BACK.1" : "BACK";
      EXPECT_EQ(read_file(dir / (back + ".DAT")), read_file(dir / "LIB.DAT"));
      EXPECT_EQ(read_file(dir / (back + ".NAM")), read_file(dir / "ONE.NAM"));
      EXPECT_FALSE(fs::exists(dir / "BACK.2.DAT"));
      if (!route.from_folder) {
        // From the library itself the names are known name by name.
        EXPECT_EQ(read_file(dir / (back + ".NAM")), name_file(names_back(collection.names, 291)));
      } else {
        // From the folder, what pelnor-make takes from the folder itself:
        // the converter kept one picture copy a name.
        ASSERT_EQ(run_make(dir.path(), {"-o", "DIRECT", "LIB"}).status, 0);
        EXPECT_EQ(read_file(dir / (back + ".NAM")), read_file(dir / "DIRECT.NAM"));
      }
    }
  }
}

// The names of the assorted collection, one by one, as they come back from
// a split set of the library: the model above is checked against them.
TEST(MakeSplitSet, TheNamesThatComeBackFromALibrarysSplitSet) {
  TempDir dir;
  write_library(dir / "LIB", assorted_graphics(31), assorted_names());
  ASSERT_EQ(run_disk(dir.path(), {"--split", "--size", "800k", "LIB.DAT"}).status, 0);
  ASSERT_EQ(run_make(dir.path(), {"-o", "BACK", "LIB.3.po", "LIB.1.po", "LIB.2.po"}).status, 0);
  const Bytes back = read_file(dir / "BACK.NAM");
  const auto name_at = [&back](std::size_t k) {
    std::string name;
    for (std::size_t i = k * 16; i < k * 16 + 15 && back[i] != 0; ++i) name += static_cast<char>(back[i]);
    return name;
  };
  const struct {
    std::size_t graphic;  // from 1
    const char* name;
  } expected[] = {
      {1, "MY.CAT"},     // "my cat": upper case and "." for the space, not recoverable
      {5, "MY.CAT.2"},   // "MY CAT" met it, and pelnor-disk numbered it
      {6, "MY.CAT.3"},   // "My Cat"
      {9, "SET.B.2"},    // "set.b", a sheet's name
      {10, ""},          // ".": no file name, so LIB.10 on the image
      {4, ""},           // empty: LIB.4 on the image
      {13, "TREE"},
      {14, "TREE.2"},    // "tree 2": a name of its own
      {15, "PIC.A5"},
      {3, "A.LONG.NAME.102"},
      {2, "G1.X"},
      {8, "G7"},
  };
  for (const auto& [graphic, name] : expected) EXPECT_EQ(name_at(graphic - 1), name) << graphic;
  EXPECT_EQ(back, name_file(names_back(assorted_names(), 291)));
}

// The names pelnor-disk makes for graphics without one, whatever the
// library's name (cut, upper-cased, an X before a digit), come back as no
// name from ProDOS and DOS 3.3 images alike; a graphic the library itself
// names so cannot be told from them.
TEST(MakeSplitSet, NamesMadeForGraphicsWithoutOneComeBackAsNone) {
  std::vector<Bytes> graphics;
  for (std::uint32_t k = 0; k < 20; ++k) graphics.push_back(random_record(k + 700));
  const struct {
    const char* library;
    std::vector<std::string> disk;
    const char* image;
    std::vector<std::string> names;  // the .NAM
    std::vector<std::string> back;   // the names expected back, the rest none
  } cases[] = {
      {"christmas graphics", {}, "christmas graphics.po", {}, {}},
      {"christmas graphics", {"--dos33"}, "christmas graphics.dsk", {"", "", "ANGEL"}, {"", "", "ANGEL"}},
      {"1ST", {}, "1ST.po", {"", "one"}, {"", "ONE"}},
      {"1ST", {"--dos33"}, "1ST.dsk", {}, {}},
      {"ART", {}, "ART.po", {"", "ART 2", "ART 2"}, {"", "", "ART.2.2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    TempDir dir;
    write_library(dir / c.library, graphics, c.names);
    const ProgramRun disk = run_disk(dir.path(), plus(c.disk, {std::string(c.library) + ".DAT"}));
    ASSERT_EQ(disk.status, 0) << disk.err;
    const ProgramRun run = run_make(dir.path(), {"-o", "BACK", c.image});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> back = c.back;
    back.resize(graphics.size());
    EXPECT_EQ(read_file(dir / "BACK.NAM"), name_file(back));
    EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(graphics));
  }
}

// A split set comes in where its first volume is given, among other SOURCEs,
// whatever the order of the others; a disk pelnor-disk made under a name of
// that form, given alone, is read as any image.
TEST(MakeSplitSet, ASplitSetTakesThePlaceOfItsFirstVolumeAmongOtherSources) {
  TempDir dir;
  std::vector<Bytes> graphics;
  std::vector<std::string> names;
  for (std::uint32_t k = 0; k < 60; ++k) {
    graphics.push_back(random_record(k + 300));
    names.push_back("S" + std::to_string(k));
  }
  write_library(dir / "LIB", graphics, names);
  write_library(dir / "OTHER", {random_record(1), random_record(2)}, {"ONE", "TWO"});
  ASSERT_EQ(run_disk(dir.path(), {"--split", "--size", "140k", "LIB.DAT"}).status, 0);
  ASSERT_EQ(volumes_of(dir.path(), "LIB", ".po").size(), 4u);  // sets A and B, C and D, E and F, G
  fs::create_directory(dir / "CLIPS");
  Bytes clip = random_record(3);
  clip.insert(clip.end(), 4, 0xFF);
  write_file(dir / "CLIPS" / "THREE", clip);
  ASSERT_EQ(run_disk(dir.path(), {"--volume", "DISK.2", "-o", "DISK.2.po", "CLIPS"}).status, 0);

  const ProgramRun run = run_make(dir.path(), {"-o", "BACK", "OTHER", "LIB.3.po", "DISK.2.po", "LIB.1.po", "LIB.4.po", "LIB.2.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "OTHER: library, 2 graphics (2 named)\n"
            "LIB.1.po to LIB.4.po: split set of 4 ProDOS volumes /LIB.1 to /LIB.4, 60 graphics: folder LIB pelnor "
            "wrote, 7 sheets, 60 graphics (60 named from picture copies)\n"
            "DISK.2.po: ProDOS volume /DISK.2, 1 graphic: 1 clip-art file\n"
            "BACK.DAT, BACK.NAM: 63 graphics (63 named)\n"
            "Total: 63 graphics from 6 SOURCEs in 1 library\n");
  std::vector<Bytes> all = {random_record(1), random_record(2)};
  all.insert(all.end(), graphics.begin(), graphics.end());
  all.push_back(random_record(3));
  EXPECT_EQ(read_file(dir / "BACK.DAT"), concat(all));
  std::vector<std::string> all_names = {"ONE", "TWO"};
  all_names.insert(all_names.end(), names.begin(), names.end());
  all_names.push_back("THREE");
  EXPECT_EQ(read_file(dir / "BACK.NAM"), name_file(all_names));
}

std::vector<Bytes> plus_graphics(std::vector<Bytes> graphics, std::uint32_t more) {
  for (std::uint32_t k = 0; k < more; ++k) graphics.push_back(random_record(k + 900));
  return graphics;
}

// The volume directory's creation date and time of a .po image (block 2,
// its header's bytes $18-$1B): 2022-01-01 12:00.
void redate_volume(const fs::path& image) {
  Bytes bytes = read_file(image);
  const Bytes date = {0x21, 0x2C, 0x00, 0x0C};
  std::copy(date.begin(), date.end(), bytes.begin() + 2 * 512 + 4 + 0x18);
  write_file(image, bytes);
}

// A set that is not whole is refused, naming what is missing, and nothing
// is written: every file in the folder is as it was.
TEST(MakeSplitSet, ASetNotGivenWholeIsRefusedNamingWhatIsMissing) {
  std::vector<Bytes> graphics;
  std::vector<std::string> names;
  for (std::uint32_t k = 0; k < 70; ++k) {  // sets A to H, two a 140K volume: LIB.1 to LIB.4
    graphics.push_back(random_record(k + 500));
    names.push_back("N" + std::to_string(k));
  }
  struct Case {
    const char* what;
    std::vector<std::string> disk;  // pelnor-disk's options for LIB.DAT
    const char* extension;
    std::vector<std::string> sources;
    std::string err;
    bool second_damaged = false;  // LIB.2.po made 140K of zeros: an image of no volume
  };
  const std::string nothing = "pelnor-make: nothing written: ";
  const std::vector<Case> cases = {
      {"a volume in the middle", {"--split", "--size", "140k"}, ".po", {"LIB.4.po", "LIB.1.po", "LIB.3.po"},
       "pelnor-make: LIB.1.po to LIB.4.po: split set LIB: LIB.2.po is missing; give every volume of the set\n"
       "pelnor-make: LIB.1.po to LIB.4.po: split set LIB: SET.C and SET.D of its folder LIB are missing, on a volume "
       "not given; give every volume of the set\n" +
           nothing + "3 SOURCEs of 3 could not be used\n"},
      {"the first two volumes", {"--split", "--size", "140k"}, ".po", {"LIB.4.po", "LIB.3.po"},
       "pelnor-make: LIB.3.po to LIB.4.po: split set LIB: LIB.1.po and LIB.2.po are missing; give every volume of the "
       "set\n"
       "pelnor-make: LIB.3.po to LIB.4.po: split set LIB: SET.A to SET.D of its folder LIB are missing, on a volume "
       "not given; give every volume of the set\n" +
           nothing + "2 SOURCEs of 2 could not be used\n"},
      {"one volume alone, not the first", {"--split", "--size", "140k"}, ".po", {"LIB.2.po"},
       "pelnor-make: LIB.2.po: split set LIB: SET.A and SET.B of its folder LIB are missing, on a volume not given; "
       "give every volume of the set\n" +
           nothing + "1 SOURCE of 1 could not be used\n"},
      {"a volume given twice", {"--split", "--size", "140k"}, ".po",
       {"LIB.1.po", "LIB.2.po", "old/LIB.2.po", "LIB.3.po", "LIB.4.po"},
       "pelnor-make: old/LIB.2.po: is volume 2 of the split set LIB, as is LIB.2.po: give each volume once\n" + nothing +
           "5 SOURCEs of 5 could not be used\n"},
      {"a volume of another set", {"--split", "--size", "140k"}, ".po", {"LIB.1.po", "other/LIB.2.po", "LIB.3.po", "LIB.4.po"},
       "pelnor-make: LIB.1.po to LIB.4.po: split set LIB: other/LIB.2.po was written at another time than LIB.1.po: "
       "it is no volume of this set; give the volumes of one run\n"
       "pelnor-make: LIB.1.po to LIB.4.po: split set LIB: SET.A, SET.B and SET.E to SET.H of its folder LIB are on "
       "more than one volume (LIB.1.po and other/LIB.2.po): they are not volumes of one set\n" +
           nothing + "4 SOURCEs of 4 could not be used\n"},
      {"a volume left from an earlier run, its sets next in order", {"--split", "--size", "140k"}, ".po",
       {"LIB.3.po", "earlier/LIB.5.po", "LIB.1.po", "LIB.4.po", "LIB.2.po"},
       "pelnor-make: LIB.1.po to earlier/LIB.5.po: split set LIB: earlier/LIB.5.po was written at another time than "
       "LIB.1.po: it is no volume of this set; give the volumes of one run\n" +
           nothing + "5 SOURCEs of 5 could not be used\n"},
      {"two disks renamed for each other", {"--dos33", "--split", "--only", "sheets,copies,bitmaps"}, ".dsk",
       {"LIB.1.dsk", "swapped/LIB.2.dsk", "swapped/LIB.3.dsk"},
       "pelnor-make: LIB.1.dsk to swapped/LIB.3.dsk: split set LIB: swapped/LIB.3.dsk holds SET.D, which comes "
       "before SET.H on swapped/LIB.2.dsk: the disks are not numbered in the order of their sets; give them under "
       "the names pelnor-disk gave them\n" +
           nothing + "3 SOURCEs of 3 could not be used\n"},
      {"a volume damaged", {"--split", "--size", "140k"}, ".po", {"LIB.2.po", "LIB.3.po", "LIB.1.po", "LIB.4.po"},
       "pelnor-make: LIB.2.po: a damaged disk image: it holds no ProDOS volume or DOS 3.3 disk (block 2 holds no "
       "volume directory header: not a ProDOS volume)\n"
       "pelnor-make: LIB.1.po to LIB.4.po: split set LIB: not read, as LIB.2.po is not usable\n" +
           nothing + "4 SOURCEs of 4 could not be used\n",
       true},
      {"a DOS 3.3 disk of copies", {"--dos33", "--split", "--only", "copies,bitmaps"}, ".dsk",
       {"LIB.3.dsk", "LIB.1.dsk"},
       "pelnor-make: LIB.1.dsk to LIB.3.dsk: split set LIB: LIB.2.dsk is missing; give every disk of the set\n" +
           nothing + "2 SOURCEs of 2 could not be used\n"},
      {"a DOS 3.3 disk of sheets", {"--dos33", "--split", "--only", "sheets,copies,bitmaps"}, ".dsk",
       {"LIB.3.dsk", "LIB.2.dsk"},
       "pelnor-make: LIB.2.dsk to LIB.3.dsk: split set LIB: LIB.1.dsk is missing; give every disk of the set\n"
       "pelnor-make: LIB.2.dsk to LIB.3.dsk: split set LIB: SET.A to SET.C are missing, on a disk not given; give "
       "every disk of the set\n" +
           nothing + "2 SOURCEs of 2 could not be used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_library(dir / "LIB", graphics, names);
    ASSERT_EQ(run_disk(dir.path(), plus(c.disk, {"LIB.DAT"})).status, 0);
    if (fs::exists(dir / "LIB.3.dsk")) {
      fs::create_directory(dir / "swapped");
      fs::copy_file(dir / "LIB.2.dsk", dir / "swapped" / "LIB.3.dsk");
      fs::copy_file(dir / "LIB.3.dsk", dir / "swapped" / "LIB.2.dsk");
    }
    if (fs::exists(dir / "LIB.2.po")) {
      fs::create_directory(dir / "old");
      fs::copy_file(dir / "LIB.2.po", dir / "old" / "LIB.2.po");
    }
    // Another split set of a library of the same name, 800K: its volume 1
    // (sets A to H) under the name of a volume 2.
    fs::create_directory(dir / "other");
    write_library(dir / "other" / "LIB", graphics, names);
    ASSERT_EQ(run_disk(dir / "other", {"--split", "--size", "800k", "LIB.DAT"}).status, 0);
    fs::rename(dir / "other" / "LIB.1.po", dir / "other" / "LIB.2.po");
    // An earlier run of a larger library of that name: its volume 5 holds SET.J and SET.K.
    fs::create_directory(dir / "earlier");
    write_library(dir / "earlier" / "LIB", plus_graphics(graphics, 20), {});
    ASSERT_EQ(run_disk(dir / "earlier", {"--split", "--size", "140k", "LIB.DAT"}).status, 0);
    ASSERT_TRUE(fs::exists(dir / "earlier" / "LIB.5.po"));
    // Dated as a run at another time dates its volumes, as the clock may not have moved on.
    for (const fs::path& image : {dir / "other" / "LIB.2.po", dir / "earlier" / "LIB.5.po"}) redate_volume(image);
    if (c.second_damaged) write_file(dir / "LIB.2.po", Bytes(143360, 0));
    const auto before = snapshot_tree(dir.path());
    const ProgramRun run = run_make(dir.path(), plus({"-o", "BACK"}, c.sources));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot_tree(dir.path()), before);
  }
}

}  // namespace
}  // namespace pelnor::testing
