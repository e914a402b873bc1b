// The failure seam, compiled only into the failure sweep's test binary,
// with the host layer built again beside it with PELNOR_FAULT_SEAM.
#include "io/fault_seam.hpp"

#include <cerrno>
#include <csignal>

#include "io/host_files_shared.hpp"

namespace pelnor {

namespace {

struct SeamState {
  bool counting = false;
  long nth = 0;
  long calls = 0;
  bool fired = false;
  seam::Call fired_call = seam::Call::open;
  int signal = 0;  // arm_interruption's: taken instead of a failure
};

SeamState& state() {
  static SeamState held;
  return held;
}

// The error a system gives each kind of call when it fails for real.
int error_of(seam::Call call, long nth) {
  switch (call) {
    case seam::Call::open: return EACCES;
    case seam::Call::make_folder: return ENOSPC;
    case seam::Call::create: return nth % 2 == 0 ? ENOSPC : EACCES;
    case seam::Call::read: return EIO;
    case seam::Call::write: return ENOSPC;
    case seam::Call::resize: return ENOSPC;
    case seam::Call::sync: return EIO;
    case seam::Call::close: return EIO;
    case seam::Call::rename: return nth % 2 == 0 ? EXDEV : EBUSY;
    case seam::Call::remove: break;
  }
  return EIO;
}

}  // namespace

bool seam_fails(seam::Call call) {
  SeamState& s = state();
  if (!s.counting || (call == seam::Call::remove && s.signal == 0)) return false;
  ++s.calls;
  if (s.calls != s.nth) return false;
  s.fired = true;
  s.fired_call = call;
  if (s.signal != 0) {
    std::raise(s.signal);
    return false;
  }
  errno = error_of(call, s.nth);
  return true;
}

namespace seam {

void arm(long nth) { state() = SeamState{true, nth, 0, false, Call::open, 0}; }
void arm_interruption(long nth, int signal) { state() = SeamState{true, nth, 0, false, Call::open, signal}; }
long calls() { return state().calls; }
bool fired() { return state().fired; }
Call fired_call() { return state().fired_call; }
void disarm() { state() = SeamState{}; }

const char* call_name(Call call) {
  switch (call) {
    case Call::open: return "open";
    case Call::make_folder: return "mkdir";
    case Call::create: return "create";
    case Call::read: return "read";
    case Call::write: return "write";
    case Call::resize: return "resize";
    case Call::sync: return "fsync";
    case Call::close: return "close";
    case Call::rename: return "rename";
    case Call::remove: return "remove";
  }
  return "call";
}

}  // namespace seam
}  // namespace pelnor
