// The file a user most likely meant when the data file they named is not
// there: the same name in another case (a library copied from a PC as
// Sample.Dat), or one a slip of the keyboard away (SAMPL for SAMPLE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

// Of `names` (the files of the folder), the data file nearest to `wanted`
// (the file name looked for, "SAMPL.DAT"): a name ending in ".DAT" in any
// case whose stem, with case ignored, is at most a few edits away: none for
// a stem of up to 2 characters, 1 up to 5, else 2 (an edit inserts, drops
// or changes a character, or swaps two side by side). The nearest wins,
// then the first in byte order; empty when none is near enough.
std::string nearest_data_file(std::string_view wanted, const std::vector<std::string>& names);

}  // namespace pelnor
