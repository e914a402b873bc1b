// Text fit for a terminal. Names that reach a message come from files,
// images, archives and folder listings, and any of them may hold bytes a
// terminal acts on (ESC starts a sequence that can set its title or clear
// its screen; a CR or a backspace can hide what came before). Every
// program's messages pass through here, so such a byte is shown, never
// obeyed: every byte outside 0x20-0x7E becomes "\xNN" (upper-case hex).
// Printable ASCII, the only kind the programs' own words use, is kept as
// it is, so escaping twice changes nothing.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pelnor {

// True for the bytes shown as they are.
constexpr bool is_shown_as_is(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// The text with every other byte escaped ("A\x1B[2J" for A ESC [ 2 J).
std::string shown_text(std::string_view text);

// Writes the text escaped, without allocating: false when the stream could
// not take it all.
bool write_shown(std::FILE* stream, std::string_view text);

}  // namespace pelnor
