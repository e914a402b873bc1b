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

std::string write_image_file(const std::string& path, const VolumeImage& image, Container container) {
  const std::filesystem::path target(path);
  const std::filesystem::path temp = temporary_beside(target);
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + temp.string();
    written = write_contents(out, image, container);
    out.close();
    written = written && !out.fail();
  }
  std::error_code error;
  if (!written) {
    std::filesystem::remove(temp, error);
    return "cannot write the image (disk full?)";
  }
  std::filesystem::rename(temp, target, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return "cannot rename the finished image into place: " + system_reason(error);
  }
  return {};
}

std::string write_volume_file(const std::string& path, const VolumePlan& plan, std::uint32_t& needed) {
  const BuildResult built = build_volume(plan);
  needed = built.needed;
  if (!built.built) return built.problem.empty() ? std::string("the volume cannot be laid out") : built.problem;
  return write_image_file(path, built.image, container_for(path));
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

Bytes read_host_file(const std::string& path, std::string& problem) {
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
