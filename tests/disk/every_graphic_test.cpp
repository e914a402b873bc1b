// Every graphic of a SOURCE reaches the image, or the run says which did
// not and what to do. From a library each graphic gets files of its own:
// names that meet are numbered, a graphic without a name is named for the
// library and its number; from a converted folder, where the converter
// already kept one file a name, the graphics of its sheets without their
// files are named. --split keeps each set whole on one volume and the sets
// in set order. Each case runs the real programs in a scratch folder and
// reads the images back with the project's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fs/dos33/catalog.hpp"
#include "disk/graphic_names.hpp"
#include "disk_support.hpp"
#include "support/graphics.hpp"

namespace pelnor::testing {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, Bytes>>;  // name and bytes, in catalog order

// The files of a ProDOS image, by name within their directory, in catalog order.
Files prodos_files(const fs::path& image) {
  const ReadBack back = read_back(image);
  EXPECT_TRUE(back.catalog.problems.empty()) << image;
  Files files;
  for (const disk::CatalogEntry& entry : back.catalog.entries) {
    if (entry.is_directory()) continue;
    files.emplace_back(entry.path.substr(entry.path.rfind('/') + 1),
                       disk::file_bytes(entry, back.file.data() + back.offset));
  }
  return files;
}

// The files of a DOS 3.3 disk in DOS order (.dsk), as BLOAD gives them.
Files dos33_files(const fs::path& image) {
  const Bytes disk = read_file(image);
  const disk::dos33::Catalog catalog = disk::dos33::read_catalog(disk);
  EXPECT_TRUE(catalog.clean()) << image;
  Files files;
  for (const disk::dos33::Entry& entry : catalog.entries) {
    files.emplace_back(entry.name, disk::dos33::file_contents(entry, disk));
  }
  return files;
}

Bytes copy_of(const Bytes& record) {
  Bytes copy = record;
  copy.insert(copy.end(), 4, 0xFF);
  return copy;
}

std::size_t set_of_graphic(std::size_t index) {  // from 0
  std::size_t first = 0;
  for (std::size_t set = 0;; ++set) {
    first += static_cast<std::size_t>(model_set_size(kSetLetters[set]));
    if (index < first) return set;
  }
}

// What the image must hold of a library whose graphics take `names` (the
// picture copies') and `stems` (their .RAG and .RAX): set by set, the sheet,
// then each graphic's copy, .RAG and .RAX; only the kinds asked for.
struct Expected {
  Files files;
  std::map<std::string, std::size_t> set_of;  // file name -> its set
};
Expected expected_files(const std::vector<Bytes>& graphics, const std::vector<std::string>& names,
                        const std::vector<std::string>& stems, bool sheets, bool copies, bool bitmaps) {
  Expected expected;
  const auto add = [&expected](const std::string& name, Bytes bytes, std::size_t set) {
    expected.files.emplace_back(name, std::move(bytes));
    expected.set_of[name] = set;
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t set = set_of_graphic(i);
    if (sheets && (i == 0 || set_of_graphic(i - 1) != set)) {
      std::vector<Bytes> members;
      for (std::size_t j = i; j < names.size() && set_of_graphic(j) == set; ++j) members.push_back(graphics[j]);
      add("SET." + std::string(1, kSetLetters[set]), model_sheet(members), set);
    }
    if (copies) add(names[i], copy_of(graphics[i]), set);
    if (bitmaps) {
      add(stems[i] + ".RAG", model_bitmap(graphics[i]), set);
      add(stems[i] + ".RAX", model_compressed(graphics[i]), set);
    }
  }
  return expected;
}

// Names that meet in their first 11 characters in 57 places: graphic 2k+1
// and 2k+2 are STEMkkkPQRSA and STEMkkkPQRSB for k below 57, then U1 ... U177.
std::vector<std::string> meeting_stem_names() {
  std::vector<std::string> names;
  for (int k = 0; k < 57; ++k) {
    std::string stem = "STEM" + std::string(3 - std::to_string(k).size(), '0') + std::to_string(k) + "PQRS";
    names.push_back(stem + "A");
    names.push_back(stem + "B");
  }
  for (int u = 1; names.size() < 291; ++u) names.push_back("U" + std::to_string(u));
  return names;
}

std::vector<std::string> meeting_stems() {
  std::vector<std::string> stems = meeting_stem_names();
  for (std::size_t i = 0; i < 114; ++i) {
    stems[i] = stems[i].substr(0, i % 2 == 0 ? 11 : 9) + (i % 2 == 0 ? "" : ".2");
  }
  return stems;
}

std::vector<std::string> numbered(const std::string& base, std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) names.push_back(base + std::to_string(i));
  return names;
}

// Distinct graphics (no two alike), so that every name is told by its bytes.
std::vector<Bytes> distinct_graphics(std::size_t count, std::uint32_t seed) {
  std::vector<Bytes> graphics;
  for (std::size_t i = 0; i < count; ++i) graphics.push_back(random_record(seed * 1000 + static_cast<std::uint32_t>(i)));
  return graphics;
}

struct LibraryCase {
  const char* what;
  std::vector<Bytes> graphics;
  std::optional<std::vector<std::string>> name_file;  // the .NAM's records; none: no .NAM
  std::vector<std::string> names;                     // the picture copies on the image, graphic by graphic
  std::vector<std::string> stems;                     // their .RAG/.RAX stems; empty: the names' first 11 characters
  std::vector<std::string> renamed;                   // -v: the rename lines, ProDOS run (every kind)
  std::vector<std::string> copies_renamed;            // -v: the rename lines, DOS 3.3 run (copies only)
  std::string summary;                                // the line counting them, or none
  std::string err;                                    // standard error, every line
};

std::vector<LibraryCase> library_cases() {
  const std::vector<Bytes> big = distinct_graphics(300, 7);
  std::vector<LibraryCase> cases;
  cases.push_back({"two names that meet", distinct_graphics(2, 1), std::vector<std::string>{"my cat", "MY CAT"},
                   {"MY.CAT", "MY.CAT.2"}, {},
                   {"LIB.DAT: graphic 2 as MY.CAT.2, MY.CAT.2.RAG and MY.CAT.2.RAX (MY.CAT is graphic 1's)"},
                   {"LIB.DAT: graphic 2 as MY.CAT.2 (MY.CAT is graphic 1's)"},
                   "LIB.DAT: 1 graphic renamed to keep files of its own: 1 numbered (-v lists it)", ""});
  cases.push_back({"no .NAM", distinct_graphics(2, 2), std::nullopt, {"LIB.1", "LIB.2"}, {},
                   {"LIB.DAT: graphic 1 as LIB.1, LIB.1.RAG and LIB.1.RAX (no name: there is no LIB.NAM)",
                    "LIB.DAT: graphic 2 as LIB.2, LIB.2.RAG and LIB.2.RAX (no name: there is no LIB.NAM)"},
                   {"LIB.DAT: graphic 1 as LIB.1 (no name: there is no LIB.NAM)",
                    "LIB.DAT: graphic 2 as LIB.2 (no name: there is no LIB.NAM)"},
                   "LIB.DAT: 2 graphics renamed to keep files of their own: 2 without a name (-v lists them)", ""});
  cases.push_back({"a short .NAM, an empty name, a name of dots, a name already the made one",
                   distinct_graphics(5, 3), std::vector<std::string>{"LIB.5", "", "..", "CAT"},
                   {"LIB.5", "LIB.2", "LIB.3", "CAT", "LIB.5.2"}, {},
                   {"LIB.DAT: graphic 2 as LIB.2, LIB.2.RAG and LIB.2.RAX (no name: its name is empty)",
                    "LIB.DAT: graphic 3 as LIB.3, LIB.3.RAG and LIB.3.RAX (no name: its name gives \"..\", no file "
                    "name)",
                    "LIB.DAT: graphic 5 as LIB.5.2, LIB.5.2.RAG and LIB.5.2.RAX (no name: LIB.NAM holds 4 names)"},
                   {"LIB.DAT: graphic 2 as LIB.2 (no name: its name is empty)",
                    "LIB.DAT: graphic 3 as LIB.3 (no name: its name gives \"..\", no file name)",
                    "LIB.DAT: graphic 5 as LIB.5.2 (no name: LIB.NAM holds 4 names)"},
                   "LIB.DAT: 3 graphics renamed to keep files of their own: 3 without a name (-v lists them)", ""});
  cases.push_back({"names the sheets and the bitmaps have", distinct_graphics(3, 4),
                   std::vector<std::string>{"SET.A", "CAT", "cat.rag"}, {"SET.A.2", "CAT", "CAT.RAG.2"},
                   {"SET.A.2", "CAT", "CAT.RAG.2"},
                   {"LIB.DAT: graphic 1 as SET.A.2, SET.A.2.RAG and SET.A.2.RAX (SET.A is a sheet's)",
                    "LIB.DAT: graphic 3 as CAT.RAG.2, CAT.RAG.2.RAG and CAT.RAG.2.RAX (CAT.RAG would be taken for a "
                    "bitmap)"},
                   {"LIB.DAT: graphic 1 as SET.A.2 (SET.A is a sheet's)",
                    "LIB.DAT: graphic 3 as CAT.RAG.2 (CAT.RAG would be taken for a bitmap)"},
                   "LIB.DAT: 2 graphics renamed to keep files of their own: 2 numbered (-v lists them)", ""});
  std::vector<std::string> stems_lines;
  for (int k = 0; k < 57; ++k) {
    const std::string n = std::string(3 - std::to_string(k).size(), '0') + std::to_string(k);
    stems_lines.push_back("LIB.DAT: graphic " + std::to_string(2 * k + 2) + " as STEM" + n + "PQRSB, STEM" + n +
                          "PQ.2.RAG and STEM" + n + "PQ.2.RAX (STEM" + n + "PQRS.RAG is graphic " +
                          std::to_string(2 * k + 1) + "'s)");
  }
  cases.push_back({"291 graphics whose names meet in their first 11 characters in 57 places",
                   distinct_graphics(291, 5), meeting_stem_names(), meeting_stem_names(), meeting_stems(), stems_lines,
                   {}, "LIB.DAT: 57 graphics renamed to keep files of their own: 57 numbered (-v lists them)", ""});
  cases.push_back({"300 graphics", big, numbered("G", 300), numbered("G", 291), {}, {}, {}, "",
                   "pelnor-disk: LIB.DAT: graphics 292-300 are past the last set (SET.9) and not on the image; "
                   "pelnor-make --split -o PART LIB.DAT makes libraries of 291 graphics each\n"});
  return cases;
}

std::vector<std::string> stems_of(const LibraryCase& c) {
  if (!c.stems.empty()) return c.stems;
  std::vector<std::string> stems;
  for (const std::string& name : c.names) stems.push_back(name.substr(0, 11));
  return stems;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

void write_case_library(const fs::path& base, const LibraryCase& c) {
  write_library(base, c.graphics, c.name_file.value_or(std::vector<std::string>{}));
}

// On a ProDOS volume, every kind: each graphic's copy, .RAG and .RAX under
// its own names, beside the converter's sheets, and each renaming listed.
TEST(DiskEveryGraphic, FromALibraryEachGraphicHasFilesOfItsOwnOnAVolume) {
  for (const LibraryCase& c : library_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_case_library(dir / "LIB", c);
    const ProgramRun run = run_disk(dir.path(), {"-v", "--size", "32m", "-o", "LIB.po", "LIB.DAT"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(prodos_files(dir / "LIB.po"),
              expected_files(c.graphics, c.names, stems_of(c), true, true, true).files);
    EXPECT_EQ(lines_starting(run.out, "LIB.DAT: graphic "), c.renamed) << run.out;
    EXPECT_EQ(lines_starting(run.out, "LIB.DAT: " + std::to_string(c.renamed.size()) + " graphic"),
              c.summary.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.summary})
        << run.out;
    const ProgramRun quiet = run_disk(dir.path(), {"--size", "32m", "-o", "QUIET.po", "LIB.DAT"});
    EXPECT_TRUE(lines_starting(quiet.out, "LIB.DAT: graphic ").empty()) << "listed with -v only: " << quiet.out;
    EXPECT_EQ(lines_starting(quiet.out, "LIB.DAT: ").size(), c.summary.empty() ? 0u : 1u) << quiet.out;
  }
}

// On Print Shop disks (DOS 3.3, picture copies only), every graphic's copy,
// in library order across the set, and only the copies' renamings said.
TEST(DiskEveryGraphic, FromALibraryEachGraphicHasAPictureCopyOnPrintShopDisks) {
  for (const LibraryCase& c : library_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_case_library(dir / "LIB", c);
    const ProgramRun run = run_disk(dir.path(), {"-v", "--dos33", "--split", "LIB.DAT"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err) << "nothing about .RAG files, which no DOS 3.3 disk here holds";
    Files copies;
    for (std::size_t k = 1; fs::exists(dir / ("LIB." + std::to_string(k) + ".dsk")); ++k) {
      const Files disk = dos33_files(dir / ("LIB." + std::to_string(k) + ".dsk"));
      copies.insert(copies.end(), disk.begin(), disk.end());
    }
    EXPECT_EQ(copies, expected_files(c.graphics, c.names, stems_of(c), false, true, false).files);
    EXPECT_EQ(lines_starting(run.out, "LIB.DAT: graphic "), c.copies_renamed) << run.out;
  }
}

// From a converted folder the converter has already kept one file a name:
// the graphics of its sheets without a copy (or .RAG and .RAX) of their
// own are counted and named, once, when files of that kind go on the image,
// with what to do.
TEST(DiskEveryGraphic, FromAConvertedFolderTheGraphicsWithoutTheirFilesAreNamed) {
  const std::string tail = "; from the library, pelnor-disk LIB.DAT gives every graphic its own\n";
  const std::string no_copy = "pelnor-disk: LIB: 1 of the 2 graphics on its sheets has no picture copy here: graphic 1, "
                              "on SET.A" + tail;
  const std::string no_bitmaps = "pelnor-disk: LIB: 1 of the 2 graphics on its sheets has no .RAG and .RAX here: "
                                 "graphic 1, on SET.A" + tail;
  std::string stems_listed;
  for (int k = 0; k < 57; ++k) stems_listed += (k == 0 ? "" : k == 56 ? " and " : ", ") + std::to_string(2 * k + 1);
  struct Case {
    const char* what;
    std::vector<Bytes> graphics;
    std::vector<std::string> names;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"names that met, every kind", distinct_graphics(2, 1), {"my cat", "MY CAT"}, {"-o", "X.po"},
       no_copy + no_bitmaps},
      {"names that met, Print Shop disk", distinct_graphics(2, 1), {"my cat", "MY CAT"}, {"--dos33"}, no_copy},
      {"names that met, sheets only", distinct_graphics(2, 1), {"my cat", "MY CAT"}, {"--only", "sheets"}, ""},
      {"names that met, bitmaps only", distinct_graphics(2, 1), {"my cat", "MY CAT"}, {"--only", "bitmaps"},
       no_bitmaps},
      {"no .NAM, Print Shop disk", distinct_graphics(20, 2), {}, {"--dos33"},
       "pelnor-disk: LIB: none of the 20 graphics on its sheets, SET.A to SET.C, has a picture copy here" + tail},
      {"a short .NAM", distinct_graphics(12, 3), {"A", "B", "C", "D"}, {"--dos33"},
       "pelnor-disk: LIB: 8 of the 12 graphics on its sheets have no picture copy here: graphics 5-12, on SET.A and "
       "SET.B" + tail},
      {"stems that met, copies", distinct_graphics(291, 5), meeting_stem_names(), {"--dos33", "--split"}, ""},
      {"stems that met, every kind", distinct_graphics(291, 5), meeting_stem_names(), {"--size", "32m"},
       "pelnor-disk: LIB: 57 of the 291 graphics on its sheets have no .RAG and .RAX here: graphics " + stems_listed +
           ", on SET.A to SET.N" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_library(dir / "LIB", c.graphics, c.names);
    ASSERT_EQ(run_pelnor(dir.path(), {"LIB"}).status, 0);
    const std::map<std::string, Bytes> folder = tree_of(dir / "LIB");
    std::vector<std::string> args = c.args;
    args.push_back("LIB");
    const ProgramRun run = run_disk(dir.path(), args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(tree_of(dir / "LIB"), folder);
  }
}

// --split: each volume holds whole sets (a set's sheet with its graphics'
// copies, .RAG and .RAX), the sets in set order from the first volume to the
// last, and together every file once. From a folder (whose files are named
// G1, G10, G100, ... in name order) as from its library; on 140K and 800K
// ProDOS volumes and on DOS 3.3 disks.
TEST(DiskEveryGraphic, SplitVolumesHoldWholeSetsInSetOrder) {
  struct Case {
    const char* what;
    bool folder;
    std::vector<std::string> args;
    const char* extension;
    bool sheets, copies, bitmaps;
  };
  const std::vector<Case> cases = {
      {"folder, 140K", true, {"--size", "140k"}, ".po", true, true, true},
      {"library, 140K", false, {"--size", "140k"}, ".po", true, true, true},
      {"folder, 800K", true, {"--size", "800k"}, ".po", true, true, true},
      {"library, 800K", false, {"--size", "800k"}, ".po", true, true, true},
      {"folder, DOS 3.3", true, {"--dos33"}, ".dsk", false, true, false},
      {"library, DOS 3.3", false, {"--dos33"}, ".dsk", false, true, false},
      {"library, DOS 3.3, every kind", false, {"--dos33", "--only", "sheets,copies,bitmaps"}, ".dsk", true, true, true},
  };
  const std::vector<Bytes> graphics = distinct_graphics(291, 9);
  const std::vector<std::string> names = numbered("G", 291);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_library(dir / "BIG", graphics, names);
    if (c.folder) {
      ASSERT_EQ(run_pelnor(dir.path(), {"BIG"}).status, 0);
    }
    std::vector<std::string> args = c.args;
    args.push_back("--split");
    args.push_back(c.folder ? "BIG" : "BIG.DAT");
    const ProgramRun run = run_disk(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Expected expected = expected_files(graphics, names, names, c.sheets, c.copies, c.bitmaps);
    Files together;
    std::map<std::size_t, std::size_t> volume_of_set;
    std::size_t volumes = 0;
    for (std::size_t k = 1; fs::exists(dir / ("BIG." + std::to_string(k) + c.extension)); ++k) {
      const fs::path image = dir / ("BIG." + std::to_string(k) + c.extension);
      SCOPED_TRACE(image.filename().string());
      ++volumes;
      const Files files = std::string(c.extension) == ".dsk" ? dos33_files(image) : prodos_files(image);
      for (const auto& [name, bytes] : files) {
        const auto set = expected.set_of.find(name);
        ASSERT_NE(set, expected.set_of.end()) << name;
        EXPECT_EQ(volume_of_set.emplace(set->second, k).first->second, k) << name << "'s set is on two volumes";
      }
      together.insert(together.end(), files.begin(), files.end());
    }
    EXPECT_GE(volumes, 3u);  // 291 graphics fill at least three of any of these
    EXPECT_EQ(together, expected.files) << "every file once, the sets in set order";
  }
}

// The naming rule itself, name by name: a made name fits its own stem, and
// a numbered one is cut to keep the number.
TEST(DiskEveryGraphic, NamesAreMadeAndNumberedWithinTheirLimits) {
  const struct {
    const char* base;
    std::size_t number;
    const char* made;
  } made[] = {
      {"ART", 17, "ART.17"},
      {"my art", 3, "MY.ART.3"},
      {"CHRISTMAS.GRAPHICS", 17, "CHRISTMA.17"},
      {"ABCDEFGHIJ", 291, "ABCDEFG.291"},
      {"...", 5, "GRAPHIC.5"},
      {"", 1, "GRAPHIC.1"},
  };
  for (const auto& c : made) EXPECT_EQ(disk::made_picture_name(c.base, c.number), c.made) << c.base;

  disk::GraphicNames names;
  names.reserve("SET.A", "a sheet's");
  const std::vector<std::pair<std::string, std::string>> copies = {
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"}, {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLM.2"}, {"SET.A", "SET.A.2"},
      {"SET.A", "SET.A.3"},                   {"X.RAX", "X.RAX.2"},
  };
  std::size_t graphic = 0;
  for (const auto& [wanted, given] : copies) EXPECT_EQ(names.claim_copy(wanted, ++graphic).name, given) << wanted;
  std::vector<std::string> stems;
  for (int i = 0; i < 11; ++i) stems.push_back(names.claim_stem("ABCDEFGHIJKLMNO", ++graphic).name);
  EXPECT_EQ(stems.front(), "ABCDEFGHIJK");
  EXPECT_EQ(stems[1], "ABCDEFGHI.2");
  EXPECT_EQ(stems.back(), "ABCDEFGH.11");
  const disk::NameClaim taken = names.claim_copy("ABCDEFGHIJK.RAG", ++graphic);
  EXPECT_EQ(taken.name, "ABCDEFGHIJK.R.2") << "it ends in .RAG (and is an earlier graphic's .RAG): cut to keep .2";
}

}  // namespace
}  // namespace pelnor::testing
