#include "io/fault.hpp"

namespace pelnor {

namespace {

// Each message is "<lead> <name>.\n", as in "Unable to open ART.DAT.".
std::string_view lead_text(Fault fault) {
  switch (fault) {
    case Fault::none: return {};
    case Fault::cannot_open: return "Unable to open";
    case Fault::cannot_enter: return "Unable to enter directory";
    case Fault::cannot_create: return "Unable to create";
    case Fault::cannot_write: return "Unable to write";
    case Fault::cannot_read: return "Unable to read";
  }
  return {};
}

}  // namespace

std::string format_failure(const Failure& failure) {
  const std::string_view lead = lead_text(failure.fault);
  if (lead.empty()) return {};
  std::string text;
  text.reserve(lead.size() + failure.name.size() + 3);
  text.append(lead).append(" ").append(failure.name).append(".\n");
  return text;
}

}  // namespace pelnor
