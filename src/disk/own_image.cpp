#include "disk/own_image.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "io/bytes.hpp"
#include "fs/dos33/boot_sector.hpp"
#include "fs/prodos/boot_loader.hpp"
#include "fs/prodos/layout.hpp"
#include "io/input_file.hpp"

namespace pelnor::disk {

namespace {

constexpr std::size_t kSector = 256;
constexpr std::size_t kTwoImgHeader = 64;
constexpr std::size_t kTwoImgDataOffset = 0x18;

// The first sector of a ProDOS volume's boot blocks as the writer lays them.
std::array<std::uint8_t, kSector> prodos_boot_sector() {
  std::array<std::uint8_t, 2 * kBlockSize> blocks{};
  write_boot_blocks(blocks.data());
  std::array<std::uint8_t, kSector> sector{};
  std::copy_n(blocks.begin(), kSector, sector.begin());
  return sector;
}

bool is_own_boot_sector(const std::uint8_t* sector) {
  static const std::array<std::uint8_t, kSector> prodos = prodos_boot_sector();
  static const std::array<std::uint8_t, kSector> dos33 = dos33::boot_sector();
  return std::equal(prodos.begin(), prodos.end(), sector) || std::equal(dos33.begin(), dos33.end(), sector);
}

// A WOZ file keeps its sectors as bit streams, so the boot sector is not
// at its head; the writer's name in INFO's creator field ("Pelnor " and the
// version) tells it instead.
constexpr std::size_t kWozCreator = 12 + 8 + 5;  // the header, INFO's id and size, then 5 bytes in
constexpr std::string_view kWozHead("WOZ2\xFF\x0A\x0D\x0AINFO", 16);
constexpr std::string_view kWozCreatorHead("Pelnor ");

bool is_own_woz(const std::uint8_t* head, std::size_t size) {
  return size > kWozCreator + kWozCreatorHead.size() && std::memcmp(head, kWozHead.data(), 8) == 0 &&
         std::memcmp(head + 12, kWozHead.data() + 8, 4) == 0 &&
         std::memcmp(head + kWozCreator, kWozCreatorHead.data(), kWozCreatorHead.size()) == 0 &&
         head[kWozCreator + kWozCreatorHead.size()] >= '0' && head[kWozCreator + kWozCreatorHead.size()] <= '9';
}

}  // namespace

bool is_own_image_head(const std::uint8_t* head, std::size_t size) {
  if (size >= kSector && is_own_boot_sector(head)) return true;
  if (is_own_woz(head, size)) return true;
  // A 2IMG header as the writer makes it: the blocks right after it.
  return size >= kTwoImgHeader + kSector && std::memcmp(head, "2IMG", 4) == 0 &&
         get32(head + kTwoImgDataOffset) == kTwoImgHeader && is_own_boot_sector(head + kTwoImgHeader);
}

namespace {

// Reads the first bytes of the opened file and closes it.
bool opened_is_own_image(const OpenedInput& input) {
  if (!input.opened()) return false;
  std::array<std::uint8_t, kOwnImageHead> head{};
  const std::size_t size = read_head(input.fd, head.data(), head.size());
  close_file(input.fd);
  return is_own_image_head(head.data(), size);
}

}  // namespace

bool is_own_image(const std::filesystem::path& path) { return opened_is_own_image(open_regular_path(path)); }

bool is_own_image_in(const HostFolder& folder, const std::string& name) {
  return opened_is_own_image(open_regular_in(folder, name.c_str()));
}

}  // namespace pelnor::disk
