#include "disk/disk_run.hpp"

#ifndef PELNOR_VERSION
#define PELNOR_VERSION "unknown"
#endif

namespace pelnor::disk {

int run_disk(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  const Options options = parse_options(argc, argv);
  Console console(out, err, options.verbosity);
  if (!options.error.empty()) {
    console.usage_error(options.error);
    return kUsageStatus;
  }
  int status = 0;
  switch (options.mode) {
    case Mode::help:
      std::fputs(kUsage, out);
      std::fputs(kHelpDetails, out);
      break;
    case Mode::version: console.result("pelnor-disk " PELNOR_VERSION); break;
    case Mode::write: status = run_write(options, console); break;
    case Mode::list: status = run_list(options, console); break;
    case Mode::check: status = run_check(options, console); break;
    case Mode::extract: status = run_extract(options, console); break;
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0 || !console.output_ok()) {
    std::fputs("pelnor-disk: standard output: cannot be written\n", err);
    status = 1;
  }
  return status;
}

}  // namespace pelnor::disk
