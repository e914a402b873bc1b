// What a run says, on its own stream apart from the console, about the
// graphics whose files did not all arrive: graphics past the last set, and
// files a later file of the same name replaced. The console's lines and
// the exit status stay what they are; these lines only add what the
// console never says, so that a run that dropped a graphic does not look
// complete. One line per kind of loss, however many files it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/written_files.hpp"

namespace pelnor {

struct RunLosses {
  std::string_view data_file;
  std::string_view name_file;
  int graphics_converted = 0;  // the graphics the sets took
  std::uint64_t unread = 0;    // whole graphics of the data file past the last set
  const WrittenFiles* written = nullptr;
};

// The lines, each "pelnor: ...\n"; empty when nothing was lost.
std::string format_losses(const RunLosses& losses);

}  // namespace pelnor
