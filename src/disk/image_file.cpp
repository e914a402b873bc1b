#include "disk/image_file.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "disk/layout.hpp"

namespace pelnor::disk {

namespace {

namespace two_img {
constexpr std::size_t kCreator = 0x04;
constexpr std::size_t kHeaderLength = 0x08;
constexpr std::size_t kVersion = 0x0A;
constexpr std::size_t kFormat = 0x0C;
constexpr std::size_t kBlockCount = 0x14;
constexpr std::size_t kDataOffset = 0x18;
constexpr std::size_t kDataLength = 0x1C;
constexpr std::uint32_t kProdosOrder = 1;
}  // namespace two_img

std::string system_reason(const std::error_code& error) { return error.message(); }

// Writes the bytes, then leaves the volume's unused tail as a hole where the
// file system allows: seeking past the end and writing the last byte.
bool write_contents(std::ofstream& out, const VolumeImage& image, Container container) {
  std::size_t total = static_cast<std::size_t>(image.total_blocks) * kBlockSize;
  if (container == Container::two_img) {
    const Bytes header = two_img_header(image.total_blocks);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    total += header.size();
  }
  out.write(reinterpret_cast<const char*>(image.blocks.data()), static_cast<std::streamsize>(image.blocks.size()));
  const auto written = static_cast<std::size_t>(out.tellp());
  if (out && written < total) {
    out.seekp(static_cast<std::streamoff>(total - 1));
    out.put('\0');
  }
  out.flush();
  return static_cast<bool>(out);
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp += ".partial";
  return temp;
}

}  // namespace

Container container_for(std::string_view path) {
  if (path.size() < 4) return Container::blocks;
  std::string tail(path.substr(path.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return tail == ".2mg" ? Container::two_img : Container::blocks;
}

Bytes two_img_header(std::uint32_t total_blocks) {
  Bytes h(kTwoImgHeaderSize, 0);
  std::memcpy(h.data(), "2IMG", 4);
  std::memcpy(h.data() + two_img::kCreator, "PLNR", 4);
  put16(h.data() + two_img::kHeaderLength, kTwoImgHeaderSize);
  put16(h.data() + two_img::kVersion, 1);
  put32(h.data() + two_img::kFormat, two_img::kProdosOrder);
  put32(h.data() + two_img::kBlockCount, total_blocks);
  put32(h.data() + two_img::kDataOffset, kTwoImgHeaderSize);
  put32(h.data() + two_img::kDataLength, total_blocks * static_cast<std::uint32_t>(kBlockSize));
  return h;
}

std::string write_image_file(const std::filesystem::path& path, const VolumeImage& image, Container container) {
  std::string problem = stage_image_file(path, image, container);
  if (problem.empty()) problem = place_image_file(path);
  return problem;
}

std::string stage_image_file(const std::filesystem::path& path, const VolumeImage& image, Container container) {
  const std::filesystem::path temp = temporary_beside(path);
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + temp.string();
    written = write_contents(out, image, container);
    out.close();
    written = written && !out.fail();
  }
  if (!written) {
    discard_image_file(path);
    return "cannot write the image (disk full?)";
  }
  return {};
}

std::string place_image_file(const std::filesystem::path& path) {
  const std::filesystem::path temp = temporary_beside(path);
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) {
    discard_image_file(path);
    return "cannot rename the finished image into place: " + system_reason(error);
  }
  return {};
}

void discard_image_file(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(temporary_beside(path), ignored);
}

std::string write_volume_set(std::vector<VolumeFile>& volumes, std::string& failed) {
  std::size_t staged = 0;  // volumes[0, staged) have their temporary files
  std::size_t placed = 0;  // volumes[0, placed) are in place
  const auto fail = [&](std::size_t at, std::string problem) {
    failed = volumes[at].path.string();
    std::error_code ignored;
    for (std::size_t i = 0; i < placed; ++i) std::filesystem::remove(volumes[i].path, ignored);
    for (std::size_t i = placed; i < staged; ++i) discard_image_file(volumes[i].path);
    return problem;
  };
  for (; staged < volumes.size(); ++staged) {
    VolumeFile& volume = volumes[staged];
    const BuildResult built = build_volume(*volume.plan);
    volume.needed = built.needed;
    if (!built.built) return fail(staged, built.problem.empty() ? "the volume cannot be laid out" : built.problem);
    std::string problem = stage_image_file(volume.path, built.image, container_for(volume.path.string()));
    if (!problem.empty()) return fail(staged, problem);
  }
  // A folder in an image's place would refuse the rename: found before any image is placed.
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(volumes[i].path, error))) {
      return fail(i, "cannot rename the finished image into place: " +
                         system_reason(std::make_error_code(std::errc::is_a_directory)));
    }
  }
  for (; placed < volumes.size(); ++placed) {
    std::string problem = place_image_file(volumes[placed].path);  // its temporary is gone either way
    if (!problem.empty()) return fail(placed, problem);  // the set is whole or not at all
  }
  return {};
}

std::string write_volume_file(const std::filesystem::path& path, const VolumePlan& plan, std::uint32_t& needed) {
  std::vector<VolumeFile> volumes{{path, &plan, 0}};
  std::string failed;
  const std::string problem = write_volume_set(volumes, failed);
  needed = volumes.front().needed;
  return problem;
}

BlockSpan locate_blocks(const Bytes& file) {
  BlockSpan span;
  if (file.size() < 4 || std::memcmp(file.data(), "2IMG", 4) != 0) {
    span.length = file.size() - file.size() % kBlockSize;
    if (file.size() % kBlockSize != 0) span.problem = "size is not a whole number of 512-byte blocks";
    return span;
  }
  if (file.size() < kTwoImgHeaderSize) {
    span.problem = "2IMG header is cut short";
    return span;
  }
  if (get32(file.data() + two_img::kFormat) != two_img::kProdosOrder) {
    span.problem = "2IMG image is not in ProDOS block order";
    return span;
  }
  const std::uint32_t offset = get32(file.data() + two_img::kDataOffset);
  std::uint32_t length = get32(file.data() + two_img::kDataLength);
  if (length == 0) length = get32(file.data() + two_img::kBlockCount) * static_cast<std::uint32_t>(kBlockSize);
  if (offset > file.size() || length > file.size() - offset) {
    span.problem = "2IMG header places the blocks past the end of the file";
    return span;
  }
  span.offset = offset;
  span.length = length - length % kBlockSize;
  return span;
}

Bytes read_host_file(const std::filesystem::path& path, std::string& problem) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    problem = "is a directory";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = std::filesystem::exists(path, error) ? "cannot be opened" : "no such file";
    return {};
  }
  Bytes bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  if (in.bad()) problem = "cannot be read";
  return bytes;
}

}  // namespace pelnor::disk
