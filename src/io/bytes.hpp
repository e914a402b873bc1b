// Little-endian fields as ProDOS stores them: 16-bit block numbers and
// words, 24-bit EOFs, 32-bit 2IMG header fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelnor::disk {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}
inline std::uint32_t get32(const std::uint8_t* p) {
  return get24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void put16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put24(std::uint8_t* p, std::uint32_t value) {
  put16(p, value);
  p[2] = static_cast<std::uint8_t>(value >> 16);
}
inline void put32(std::uint8_t* p, std::uint32_t value) {
  put24(p, value);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace pelnor::disk
