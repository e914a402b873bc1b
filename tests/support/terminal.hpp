// What the terminal-safety tests feed the programs and look for: a name
// that sets a terminal's title and clears its screen, as each program must
// show it, and whether a text holds any byte a terminal would act on.
#pragma once

#include <string>

namespace pelnor::testing {

inline constexpr const char* kHostileName = "\x1b]0;PWNED\x07\x1b[2J";
inline constexpr const char* kHostileShown = "\\x1B]0;PWNED\\x07\\x1B[2J";

// True when every byte is printable ASCII or a line end.
inline bool safe_for_a_terminal(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

}  // namespace pelnor::testing
