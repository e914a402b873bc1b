// What a run that failed or was stopped may leave, as the sweeps and the
// interrupted runs check it: each earlier file as it was or as the clean run
// made it, each new file or folder as the clean run made it, whole, and no
// temporary file or backup left behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace pelnor::testing {

// A snapshot_tree() of a folder.
using Tree = std::map<std::string, std::string>;

// The names the programs give temporary files and backups: ".tmp" and six hex digits.
inline bool is_temporary(const std::string& name) {
  static const std::regex pattern(R"(\.tmp[0-9a-f]{6}$)");
  return std::regex_search(name, pattern);
}

inline void expect_whole(const Tree& before, const Tree& clean, const Tree& after) {
  for (const auto& [name, what] : before) {
    const auto now = after.find(name);
    ASSERT_NE(now, after.end()) << name << " is gone";
    if (now->second == what) continue;
    const auto made = clean.find(name);
    EXPECT_TRUE(made != clean.end() && made->second == now->second) << name << " is neither as it was nor as it is made";
  }
  for (const auto& [name, what] : after) {
    if (before.count(name) != 0) continue;
    EXPECT_FALSE(is_temporary(name)) << name << " is a temporary file or a backup left behind";
    const auto made = clean.find(name);
    ASSERT_NE(made, clean.end()) << name << " is made by no clean run";
    EXPECT_EQ(made->second.size(), what.size()) << name << " is not whole";
    EXPECT_TRUE(made->second == what) << name << " is not as the clean run makes it";
  }
}

}  // namespace pelnor::testing
