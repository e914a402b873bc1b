// The whole run of the converter, from the banner to the closing line.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/host_files.hpp"
#include "io/memory_folder.hpp"

namespace pelnor {

// Converts the library that argv[1] names; further arguments are ignored
// (and named on `warnings`). "--help" and "-h" print the usage and what it
// means, "--version" the version. All messages go to `console`, but for the
// lines that add what the console does not say, which go to `warnings` when
// it is given: the graphics whose files did not all arrive (past the last
// set, or replaced by a later file of the same name), why an input did not
// open, and the arguments left aside. Gives the exit status: 0 when every
// output was written, 1 when anything failed (and was reported); what was
// lost does not change it.
int run_conversion(int argc, const char* const* argv, std::FILE* console, std::FILE* warnings = nullptr);

// What a conversion into memory reports instead of console lines.
struct MemoryConversion {
  int status = 0;          // as run_conversion's exit status
  std::string failures;    // the failure lines, each ending in "\n"; empty when none
  std::string losses;      // the lines about what was lost, each ending in "\n"; empty when none
  std::string base;        // the base name: the folder pelnor would write into
  std::array<FileIdentity, 2> inputs{};  // the data and name files read, where opened
};

// Converts the library `argument` names exactly as run_conversion does (the
// same files, bytes and order), but into `folder`: nothing on disk is made
// or changed. Nothing is printed, unless `console` is given: it then gets
// the lines run_conversion prints after its banner.
MemoryConversion convert_into_memory(std::string_view argument, MemoryFolder& folder,
                                     std::FILE* console = nullptr);

}  // namespace pelnor
