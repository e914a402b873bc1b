// A short output file name held in a fixed buffer: sheet names ("SET.A")
// and picture file names (at most 15 characters) both fit, NUL included.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pelnor {

inline constexpr std::size_t kFileNameMax = 15;
using FileName = std::array<char, kFileNameMax + 1>;

inline std::string_view view_of(const FileName& name) { return std::string_view(name.data()); }

}  // namespace pelnor
