// The two files of a library, found from its base name. The names are
// BASE.DAT and BASE.NAM; a library copied from a PC onto a file system that
// tells case apart often arrives as BASE.dat and BASE.nam, and is found
// under those names too. Each file is looked up on its own.
#pragma once

#include <string>

namespace pelnor {

// BASE.DAT, or BASE.dat when BASE.DAT does not exist and BASE.dat does.
std::string data_file_of(const std::string& base);

// BASE.NAM, or BASE.nam when BASE.NAM does not exist and BASE.nam does.
std::string name_file_of(const std::string& base);

}  // namespace pelnor
