// Helpers for the disk-image tests: libraries and folders to feed
// pelnor-disk, the program itself, and reading its images back.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fs/prodos/catalog.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {

inline constexpr std::size_t kBlock = 512;

// A library of `count` random graphics named G1, G2, ...
void write_named_library(const std::filesystem::path& base, std::size_t count, std::uint32_t seed);

// A stand-in for an image an earlier run wrote, told apart by `mark`: the
// boot blocks every ProDOS image of the program starts with (with `dos33`,
// a DOS 3.3 disk's boot sector), then the one byte.
Bytes earlier_image(std::uint8_t mark, bool dos33 = false);

// The head of a PNG picture as pelnor-view writes one (its signature, a
// 1 x 1 IHDR, its mark, IEND), and the same without the mark: a picture of
// the user's. Only the first bytes tell them apart.
Bytes viewer_png();
Bytes user_png();

// Runs the built pelnor-disk in `dir`.
ProgramRun run_disk(const std::filesystem::path& dir, const std::vector<std::string>& args);
// The program's run in this process (paths as given, from the test's own
// folder), so that the host layer can be made to fail a rename or a write
// as no file system can be made to on demand (fail_renames_onto, fail_writes_onto).
ProgramRun run_disk_here(const std::vector<std::string>& args);

// Sets an environment variable for the life of the object (children inherit it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The volume of an image file: its blocks past any 2IMG header, walked.
struct ReadBack {
  Bytes file;
  std::size_t offset = 0;
  disk::Catalog catalog;
  const disk::CatalogEntry* find(const std::string& path) const;
};
ReadBack read_back(const std::filesystem::path& image);
ReadBack read_back_bytes(Bytes file, std::size_t offset = 0);

// Every file of the catalog by path, e.g. "/LIB/SET.A".
std::map<std::string, Bytes> catalog_files(const ReadBack& back);

// Every regular file under `dir` by path relative to it, with '/' separators.
std::map<std::string, Bytes> tree_of(const std::filesystem::path& dir);

// Names of the entries directly in `dir`.
std::vector<std::string> entries_of(const std::filesystem::path& dir);

}  // namespace pelnor::testing
