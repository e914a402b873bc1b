// Image files on the host. A ".po" (or ".hdv") file is the volume's blocks in
// order and nothing else; a ".2mg" file puts a 64-byte 2IMG header before
// the same blocks (format 1, ProDOS order). Writing goes to a temporary file
// beside the image that is renamed into place once complete, so a failed
// write never leaves a partial image behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
std::string write_image_file(const std::filesystem::path& path, const VolumeImage& image, Container container);

// The two halves of write_image_file: the whole image into `path`.partial,
// then that renamed into place. On failure the temporary file is removed.
std::string stage_image_file(const std::filesystem::path& path, const VolumeImage& image, Container container);
std::string place_image_file(const std::filesystem::path& path);
// Removes `path`.partial, if there is one.
void discard_image_file(const std::filesystem::path& path);

struct VolumeFile {
  std::filesystem::path path;  // its container by the name
  const VolumePlan* plan = nullptr;
  std::uint32_t needed = 0;  // the blocks it uses, once laid out
};

// Writes volumes as one set: each is laid out and written to its temporary
// file in turn, and only when all are complete are they renamed into place.
// On any failure every temporary is removed and no image of the set is left;
// gives the reason, with the image it concerns in `failed`.
std::string write_volume_set(std::vector<VolumeFile>& volumes, std::string& failed);

// A set of one: gives an empty string on success, else the reason (a plan
// that cannot be laid out writes nothing). `needed` gets the blocks used.
std::string write_volume_file(const std::filesystem::path& path, const VolumePlan& plan, std::uint32_t& needed);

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
Bytes read_host_file(const std::filesystem::path& path, std::string& problem);

}  // namespace pelnor::disk
