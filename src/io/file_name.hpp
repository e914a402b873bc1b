// A short output file name held in a fixed buffer: sheet names ("SET.A")
// and picture file names both fit, NUL included. 15 characters is the
// longest file name ProDOS allows, so every output keeps its name on an
// Apple II disk.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "io/fault.hpp"

namespace pelnor {

inline constexpr std::size_t kFileNameMax = 15;
using FileName = std::array<char, kFileNameMax + 1>;

inline std::string_view view_of(const FileName& name) { return std::string_view(name.data()); }

// What became of one output file: its name, and its fault (Fault::none when
// it was written whole).
struct FileOutcome {
  FileName name{};
  Fault fault = Fault::none;
};

}  // namespace pelnor
