// For tests only: a seam in the host layer that makes one file-system call
// of a run fail, so that a test can fail every call of a run in turn and
// show that each failure still leaves every file whole; or interrupts the
// run just before that call, as a signal would.
//
// The programs' own host layer has none of this: the seam exists only
// where the host layer is compiled with PELNOR_FAULT_SEAM, as the failure
// sweep's test binary compiles it again for itself. Without it these
// functions are not defined, so no program can call them.
#pragma once

#include <cstdint>

namespace pelnor::seam {

// The kinds of call the seam counts: every call that opens, makes, reads,
// writes, flushes, closes or renames. Looking a name up (stat) and taking a
// file away after a failure are not counted: they cannot lose a file. A
// removal is counted only by arm_interruption, as one more point a run
// can be interrupted at, and never fails.
enum class Call : std::uint8_t { open, make_folder, create, read, write, resize, sync, close, rename, remove };

// Starts counting from 0; the call numbered `nth` (from 1) fails, with the
// error a system gives such a call (ENOSPC on a write, EIO on a read or a
// flush or a close, EACCES on an open, EXDEV or EBUSY on a rename, ENOSPC
// on a mkdir). 0: none fails, the calls are only counted.
void arm(long nth);

// The calls counted since arm().
long calls();

// Whether the call armed has come, and which kind it was.
bool fired();
Call fired_call();

// Starts counting from 0; just before the call numbered `nth` (from 1) is
// made, the process takes `signal`, as a run interrupted there would. No
// call fails.
void arm_interruption(long nth, int signal);

// Stops counting; no call fails.
void disarm();

const char* call_name(Call call);

}  // namespace pelnor::seam
