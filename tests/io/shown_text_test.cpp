// Text fit for a terminal: known answers for every kind of byte, and the
// two ways of writing it agree.
#include "io/shown_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pelnor::testing {
namespace {

TEST(ShownText, EveryByteATerminalActsOnIsShownEscaped) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"PLAIN name 0-9 ~!", "PLAIN name 0-9 ~!"},
      {"\x1b]0;PWNED\x07\x1b[2J", "\\x1B]0;PWNED\\x07\\x1B[2J"},
      {"A\rB\nC\bD\tE", "A\\x0DB\\x0AC\\x08D\\x09E"},
      {std::string("N\0L", 3), "N\\x00L"},
      {"\x7f", "\\x7F"},
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},  // UTF-8 too: a terminal may take C1 controls from such bytes
      {"\x9b" "2J", "\\x9B2J"},          // the one-byte CSI
      {"\\x1B", "\\x1B"},                // already shown: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(write_shown(stream, c.text));
    std::rewind(stream);
    std::string written(256, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), stream));
    std::fclose(stream);
    EXPECT_EQ(written, c.shown);
  }
}

TEST(ShownText, EscapingTwiceChangesNothing) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string once = shown_text(every);
  EXPECT_EQ(shown_text(once), once);
  for (const char c : once) EXPECT_TRUE(is_shown_as_is(static_cast<unsigned char>(c)));
  EXPECT_EQ(once.size(), 95 + 161 * 4u);  // 95 printable bytes kept, the rest four characters each
}

}  // namespace
}  // namespace pelnor::testing
