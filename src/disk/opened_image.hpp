// An image file read whole and its volume walked, for the commands that
// read images.
#pragma once

#include <string>

#include "disk/bytes.hpp"
#include "disk/catalog.hpp"
#include "disk/console.hpp"

namespace pelnor::disk {

struct OpenedImage {
  Bytes file;
  const std::uint8_t* blocks = nullptr;  // block 0 within `file`
  Catalog catalog;
  bool readable = false;  // false: the file could not be read, or holds no volume
};

OpenedImage open_image(const std::string& path, Console& console);

// Says each problem (all of them, or only the damage) on stderr; gives how many.
std::size_t report_problems(const std::string& path, const Catalog& catalog, bool damage_only, Console& console);

}  // namespace pelnor::disk
