// What both halves of the host layer share, with no platform call in it:
// for host_files_posix.cpp and host_files_windows.cpp only.
#pragma once

#include <string_view>

namespace pelnor {

// Writes "TARGET.tmpXXXXXX" into `name` (room for the target, the suffix and
// the NUL): six hex digits from the clock, a count and `process`, so that
// runs making temporaries beside the same target keep apart; the exclusive
// create that follows makes sure a name taken after all is never used.
void write_temporary_name(std::string_view target, unsigned long process, char* name);

}  // namespace pelnor
