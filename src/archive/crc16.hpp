// The CRC-16 of ShrinkIt archives (CCITT polynomial $1021, most significant
// bit first, no final inversion; XMODEM's when started at 0). Headers start
// it at 0, a version 3 record's thread CRC at $FFFF.
#pragma once

#include <cstdint>
#include <span>

namespace pelnor::archive {

constexpr std::uint16_t crc16_add(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace pelnor::archive
