// Shared pieces of the end-to-end tests: writing a library into a scratch
// directory, and the files a conversion of it must leave.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/graphics.hpp"
#include "support/run_program.hpp"

namespace pelnor::testing {

using Tree = std::map<std::string, Bytes>;

// The sheet files a run over `graphics` must write, by file name.
Tree model_sheets(const std::vector<Bytes>& graphics);

// The three files of a named graphic, by file name, added to `tree`.
void add_picture_files(Tree& tree, const std::string& picture_name, const Bytes& graphic);

// "Done! ..." as the run prints it.
std::string closing(int images);
std::string closing(int images, int pictures);
std::string directory_line(const std::string& directory);

Bytes name_file(const std::vector<std::string>& names);

}  // namespace pelnor::testing
