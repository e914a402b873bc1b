#include "library/library_files.hpp"

#include "io/host_files.hpp"

namespace pelnor {

namespace {

// The upper-case name wins whenever it exists, and is the one named in
// messages when neither does.
std::string pick(const std::string& base, const char* upper, const char* lower) {
  std::string name = base + upper;
  if (path_exists(name)) return name;
  std::string other = base + lower;
  return path_exists(other) ? other : name;
}

}  // namespace

std::string data_file_of(const std::string& base) { return pick(base, ".DAT", ".dat"); }

std::string name_file_of(const std::string& base) { return pick(base, ".NAM", ".nam"); }

}  // namespace pelnor
