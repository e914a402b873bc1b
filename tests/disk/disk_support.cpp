#include "disk_support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "disk/disk_run.hpp"
#include "fs/dos33/boot_sector.hpp"
#include "fs/prodos/boot_loader.hpp"
#include "view/png_mark.hpp"

#include "support/graphics.hpp"

namespace pelnor::testing {

void write_named_library(const std::filesystem::path& base, std::size_t count, std::uint32_t seed) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("G" + std::to_string(i + 1));
  write_library(base, random_library(count, seed), names);
}

Bytes earlier_image(std::uint8_t mark, bool dos33) {
  Bytes image(2 * kBlock, 0);
  if (dos33) {
    const auto sector = disk::dos33::boot_sector();
    std::copy(sector.begin(), sector.end(), image.begin());
  } else {
    disk::write_boot_blocks(image.data());
  }
  image.push_back(mark);
  return image;
}

namespace {

Bytes png_head(bool marked) {
  Bytes png(view::kPngSignature.begin(), view::kPngSignature.end());
  const Bytes ihdr{0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0x3A, 0x7E, 0x9B, 0x55};
  png.insert(png.end(), ihdr.begin(), ihdr.end());
  if (marked) png.insert(png.end(), view::kMark.begin(), view::kMark.end());
  const Bytes iend{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  png.insert(png.end(), iend.begin(), iend.end());
  return png;
}

}  // namespace

Bytes viewer_png() { return png_head(true); }
Bytes user_png() { return png_head(false); }

ProgramRun run_disk(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_program(PELNOR_DISK_EXE, dir, args);
}

ProgramRun run_disk_here(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"pelnor-disk"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ProgramRun run;
  run.status = disk::run_disk(static_cast<int>(argv.size()), argv.data(), out, err);
  for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) *text += static_cast<char>(c);
    std::fclose(file);
  }
  return run;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
#ifdef _WIN32
  _putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

ScopedEnv::~ScopedEnv() {
#ifdef _WIN32
  _putenv_s(name_.c_str(), old_ ? old_->c_str() : "");
#else
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
#endif
}

const disk::CatalogEntry* ReadBack::find(const std::string& path) const {
  for (const disk::CatalogEntry& entry : catalog.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

ReadBack read_back_bytes(Bytes file, std::size_t offset) {
  ReadBack back;
  back.file = std::move(file);
  back.offset = offset;
  back.catalog = disk::read_catalog(back.file.data() + offset, (back.file.size() - offset) / kBlock);
  return back;
}

ReadBack read_back(const std::filesystem::path& image) {
  Bytes file = read_file(image);
  const bool two_img = file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, "2IMG");
  return read_back_bytes(std::move(file), two_img ? 64 : 0);
}

std::map<std::string, Bytes> catalog_files(const ReadBack& back) {
  std::map<std::string, Bytes> files;
  for (const disk::CatalogEntry& entry : back.catalog.entries) {
    if (!entry.is_directory()) files[entry.path] = disk::file_bytes(entry, back.file.data() + back.offset);
  }
  return files;
}

std::map<std::string, Bytes> tree_of(const std::filesystem::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& [path, bytes] : read_tree(dir)) {
    files[std::filesystem::path(path).generic_string()] = bytes;
  }
  return files;
}

std::vector<std::string> entries_of(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pelnor::testing
