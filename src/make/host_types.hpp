// The ProDOS type a host file keeps, for Print Shop GS clip art copied off
// an Apple IIgs disk: in its name (CLOWN#F8C313) or in the AppleDouble file
// beside it (._CLOWN), as disk utilities that keep types write them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "clipart/gs_clip_art.hpp"
#include "make/made_graphic.hpp"

namespace pelnor::make {

struct HostGsFile {
  clipart::GsKind kind;
  std::string name;  // the graphic's: the file name without a type suffix
};

// The largest AppleDouble file read for the type it keeps.
inline constexpr std::uint64_t kLargestAppleDouble = std::uint64_t{1} << 20;

// Whether the file `path` (named `file_name` in its folder, `size` bytes) is
// Print Shop GS clip art by the type its name or its AppleDouble file keeps.
// The AppleDouble file read is added to the outcome's inputs.
std::optional<HostGsFile> host_gs_file(const std::filesystem::path& path, const std::string& file_name,
                                       std::uint64_t size, SourceOutcome& outcome);

// Whether a folder entry is an AppleDouble file (._NAME): passed over, its
// file reads it.
bool is_apple_double_name(const std::string& file_name);

}  // namespace pelnor::make
