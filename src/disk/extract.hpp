// Extraction of a walked volume into a host folder, for --extract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "disk/catalog.hpp"
#include "disk/console.hpp"

namespace pelnor::disk {

// How one name of the image (a file or folder) is named on the host. Left
// empty, the name is used as it is, and the host may still take two names
// as one (case-blind or dot-dropping file systems: "STAR" and "STAR.").
using HostNaming = std::function<std::string(const std::string& name)>;

struct Extraction {
  std::size_t files = 0;  // files written
  bool failed = false;    // something was refused or could not be written, and was said
};

// Writes every readable entry of `catalog` (whose blocks start at `blocks`)
// below the existing folder `dir`, subdirectories as folders. An entry whose
// host path is a file or folder this extraction already made is refused and
// nothing is written over it.
Extraction extract_entries(const Catalog& catalog, const std::uint8_t* blocks, const std::filesystem::path& dir,
                           Console& console, const HostNaming& naming = {});

}  // namespace pelnor::disk
