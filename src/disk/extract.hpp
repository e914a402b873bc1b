// Extraction of a walked volume into a host folder, for --extract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/prodos/catalog.hpp"
#include "disk/console.hpp"
#include "io/host_files.hpp"

namespace pelnor::disk {

// How one name of the image (a file or folder) is named on the host. Left
// empty, the name is used as it is, and the host may still take two names
// as one (case-blind or dot-dropping file systems: "STAR" and "STAR.").
using HostNaming = std::function<std::string(const std::string& name)>;

struct ExtractRules {
  bool overwrite = false;               // replace files already in DIR (never `keep`)
  std::vector<FileIdentity> keep;       // never replaced: the image being read
  HostNaming naming;
};

struct Extraction {
  std::size_t files = 0;  // files written (a forked file's data fork)
  std::size_t resource_forks = 0;  // forked files' `._NAME` files written beside them
  std::size_t kept = 0;   // files already there, kept
  bool failed = false;    // something was refused, kept or could not be written, and was said
};

// Writes every readable entry of `catalog` (whose blocks start at `blocks`)
// below the existing folder `dir`, subdirectories as folders. Each file is
// written whole to a temporary file made exclusively in its folder and then
// renamed into place, so a failed write leaves an existing file as it was,
// a hard link in DIR is broken rather than written through, and a link is
// never followed, not even one swapped in meanwhile. An existing file is
// kept (and named) unless `rules.overwrite`; an entry whose host name leads
// to a file or folder this extraction already made is refused. A forked
// file's data fork is the file; its resource fork, when not empty, goes
// beside it as the AppleDouble file `._NAME`, made by the same rules.
Extraction extract_entries(const Catalog& catalog, const std::uint8_t* blocks, const std::filesystem::path& dir,
                           Console& console, const ExtractRules& rules = {});

// A DOS 3.3 file's name as a host file's, one to one, from the name's bytes
// as the catalog stores them (their $A0 padding trimmed). Each byte shows
// as DOS shows it, bit 7 off, except that every byte a host cannot hold in
// a name ('/', '\\', ':', '*', '?', '"', '<', '>', '|', control
// characters, DEL), '%' itself, a leading '.' and a trailing '.' or space
// become %XX (the character in hex): "A/B" is "A%2FB", ".HIDDEN"
// "%2EHIDDEN", "50%" "50%25". A byte stored with bit 7 off, which DOS
// shows as it shows the same byte with bit 7 on, becomes %%XX (the byte as
// stored), so no two names meet: "AB" with its B stored as $42 is
// "A%%42". An empty name becomes "%". Windows device names (CON, NUL, ...)
// are refused by the extraction, as for ProDOS.
std::string dos33_host_name(std::string_view stored);

}  // namespace pelnor::disk
