#include "archive/archive_maker.hpp"

#include <zlib.h>

#include <stdexcept>

namespace pelnor::testing {

namespace {

void put16(ArchiveBytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(ArchiveBytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
std::uint32_t crc_of(const ArchiveBytes& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

void put_le32(ArchiveBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

ArchiveBytes deflate_raw(const ArchiveBytes& bytes) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  ArchiveBytes out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

ArchiveBytes make_gzip(const ArchiveBytes& bytes, std::size_t members) {
  ArchiveBytes out;
  const std::size_t share = bytes.size() / members;
  for (std::size_t m = 0; m < members; ++m) {
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(m * share);
    const auto end = m + 1 == members ? bytes.end() : begin + static_cast<std::ptrdiff_t>(share);
    const ArchiveBytes part(begin, end);
    for (const std::uint8_t b : {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3}) out.push_back(b);
    const ArchiveBytes packed = deflate_raw(part);
    out.insert(out.end(), packed.begin(), packed.end());
    put32(out, crc_of(part));
    put32(out, static_cast<std::uint32_t>(part.size()));
  }
  return out;
}

ArchiveBytes make_zip(const std::vector<ZipItem>& items, ZipHeaders* headers) {
  ArchiveBytes out;
  ArchiveBytes directory;
  ZipHeaders found;
  for (const ZipItem& item : items) {
    const ArchiveBytes data = item.deflated ? deflate_raw(item.bytes) : item.bytes;
    const std::uint32_t crc = crc_of(item.bytes);
    const std::size_t local = out.size();
    found.local.push_back(local);
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, 0);
    put16(out, item.deflated ? 8 : 0);
    put32(out, 0);  // time and date
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(item.bytes.size()));
    put16(out, static_cast<std::uint32_t>(item.name.size()));
    put16(out, 0);
    out.insert(out.end(), item.name.begin(), item.name.end());
    out.insert(out.end(), data.begin(), data.end());
    found.central.push_back(directory.size());
    put32(directory, 0x02014B50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, item.deflated ? 8 : 0);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(data.size()));
    put32(directory, static_cast<std::uint32_t>(item.bytes.size()));
    put16(directory, static_cast<std::uint32_t>(item.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, static_cast<std::uint32_t>(local));
    directory.insert(directory.end(), item.name.begin(), item.name.end());
  }
  const std::size_t start = out.size();
  for (std::size_t& at : found.central) at += start;
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054B50);
  put32(out, 0);
  put16(out, static_cast<std::uint32_t>(items.size()));
  put16(out, static_cast<std::uint32_t>(items.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, static_cast<std::uint32_t>(start));
  put16(out, 0);
  if (headers != nullptr) *headers = found;
  return out;
}

}  // namespace pelnor::testing
