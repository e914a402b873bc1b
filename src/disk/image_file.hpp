// Image files on the host. A ".po" (or ".hdv") file is the volume's blocks in
// order and nothing else; a ".2mg" file puts a 64-byte 2IMG header before
// the same blocks (format 1, ProDOS order). Writing goes to a temporary file
// beside the image that is renamed into place once complete, so a failed
// write never leaves a partial image behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/bytes.hpp"
#include "disk/volume_writer.hpp"

namespace pelnor::disk {

enum class Container : std::uint8_t { blocks, two_img };

inline constexpr std::size_t kTwoImgHeaderSize = 64;

// ".2mg" (any case) gives the 2IMG header; anything else the bare blocks.
Container container_for(std::string_view path);

// The 64-byte header for a volume of `total_blocks`.
Bytes two_img_header(std::uint32_t total_blocks);

// Writes the image; gives an empty string on success, else the reason.
std::string write_image_file(const std::string& path, const VolumeImage& image, Container container);

// Lays the plan out and writes it as the image `path`, its container by the
// name; gives an empty string on success, else the reason (a plan that cannot
// be laid out writes nothing). `needed` gets the blocks the volume uses.
std::string write_volume_file(const std::string& path, const VolumePlan& plan, std::uint32_t& needed);

// Where the blocks lie in an image file's bytes.
struct BlockSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string problem;  // non-empty: the file is not a usable image
};

// A file that starts "2IMG" is taken by its header (ProDOS order only);
// any other is taken as bare blocks.
BlockSpan locate_blocks(const Bytes& file);

// Reads a whole host file; gives the reason in `problem` when it cannot.
Bytes read_host_file(const std::string& path, std::string& problem);

}  // namespace pelnor::disk
