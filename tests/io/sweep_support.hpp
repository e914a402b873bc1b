// What the sweeps of the host layer's seam share (io/fault_seam.hpp): the
// programs run in the test's own process, in a scratch folder, and what a
// run that failed or was interrupted may leave behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "disk/disk_run.hpp"
#include "driver/conversion_run.hpp"
#include "support/files.hpp"
#include "support/graphics.hpp"
#include "support/whole_files.hpp"

namespace pelnor::testing::in_process {

namespace fs = std::filesystem;

using Program = int (*)(int, const char* const*, std::FILE*, std::FILE*);

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string text_of(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// The converter's entry as the others': its console, then its warnings.
inline int run_pelnor(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  return run_conversion(argc, argv, out, err);
}

// Runs `program` in `dir` as its working folder, as a user in that folder would.
inline Run run_in(const fs::path& dir, Program program, const std::vector<std::string>& args) {
  std::vector<const char*> argv{"program"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Run run;
  run.status = program(static_cast<int>(argv.size()) - 1, argv.data(), out, err);
  std::fflush(out);
  std::fflush(err);
  run.out = text_of(out);
  run.err = text_of(err);
  fs::current_path(before);
  return run;
}

struct Path {
  const char* name;
  Program program;
  std::vector<std::string> args;
  std::function<void(const fs::path&)> prepare;  // the files there before the run
};

// A named library of 12 graphics (two sheets), and an older one of 3.
inline void library(const fs::path& dir, const std::string& base, std::size_t count, std::uint32_t seed) {
  write_file(dir / (base + ".DAT"), concat(random_library(count, seed)));
  Bytes names;
  for (std::size_t k = 0; k < count; ++k) {
    const Bytes record = name_record("PIC" + std::to_string(k + 1));
    names.insert(names.end(), record.begin(), record.end());
  }
  write_file(dir / (base + ".NAM"), names);
}

inline void converted(const fs::path& dir, const std::string& base) {
  const Run run = run_in(dir, run_pelnor, {base});
  ASSERT_EQ(run.status, 0) << run.out;
}

// An image pelnor-disk wrote of `base`, made clean (no call fails).
inline void imaged(const fs::path& dir, const std::vector<std::string>& args) {
  const Run run = run_in(dir, disk::run_disk, args);
  ASSERT_EQ(run.status, 0) << run.err;
}

// A grey picture as a binary PGM, which pelnor-make reads as any picture.
inline void grey_picture(const fs::path& path, int width, int height, std::uint32_t seed) {
  std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes bytes(header.begin(), header.end());
  const Bytes noise = random_record(seed);
  for (int i = 0; i < width * height; ++i) bytes.push_back(noise[static_cast<std::size_t>(i) % noise.size()]);
  write_file(path, bytes);
}

}  // namespace pelnor::testing::in_process
