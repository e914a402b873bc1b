// What both halves of the host layer share, with no platform call in it:
// for host_files_posix.cpp and host_files_windows.cpp only.
#pragma once

#include <string_view>

#ifdef PELNOR_FAULT_SEAM
#include "io/fault_seam.hpp"
#endif

namespace pelnor {

// The failure seam (io/fault_seam.hpp): true when this call is the one
// armed to fail, with errno set as the system would set it. Outside the
// sweep's test binary it is false, and costs nothing.
#ifdef PELNOR_FAULT_SEAM
bool seam_fails(seam::Call call);
#define PELNOR_SEAM_FAILS(call) ::pelnor::seam_fails(::pelnor::seam::Call::call)
// The same, counting the call only when `counted` holds (a close of a file
// written, not of an input); `counted` is not even looked at otherwise.
#define PELNOR_SEAM_FAILS_IF(call, counted) ((counted) && ::pelnor::seam_fails(::pelnor::seam::Call::call))
#else
#define PELNOR_SEAM_FAILS(call) false
#define PELNOR_SEAM_FAILS_IF(call, counted) false
#endif

// Writes "TARGET.tmpXXXXXX" into `name` (room for the target, the suffix and
// the NUL): six hex digits from the clock, a count and `process`, so that
// runs making temporaries beside the same target keep apart; the exclusive
// create that follows makes sure a name taken after all is never used.
void write_temporary_name(std::string_view target, unsigned long process, char* name);

}  // namespace pelnor
