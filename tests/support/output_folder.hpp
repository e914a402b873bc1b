// An output directory held open on a test's temporary folder, closed again
// when the test ends.
#pragma once

#include <filesystem>

#include "io/output_file.hpp"

namespace pelnor::testing {

struct OutputFolder {
  explicit OutputFolder(const std::filesystem::path& path) { open_folder(path.string(), dir.host); }
  ~OutputFolder() { close_folder(dir.host); }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  OutputDirectory dir;
};

}  // namespace pelnor::testing
