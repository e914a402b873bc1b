#include "reader_images.hpp"

#include <gtest/gtest.h>

#include "fs/prodos/volume_writer.hpp"

namespace pelnor::testing {

WrittenVolume written_volume(const std::vector<disk::Bytes>& files, std::uint32_t total) {
  disk::VolumePlan plan;
  plan.name = "READER";
  plan.total_blocks = total;
  disk::PlannedDirectory dir{"FILES", {}, {}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    dir.files.push_back({"F" + std::to_string(i + 1), &files[i], {disk::kTypeBinary, 0}, {}, {}});
  }
  plan.directories.push_back(dir);
  const disk::BuildResult built = disk::build_volume(plan);
  EXPECT_TRUE(built.built) << built.problem;
  WrittenVolume volume;
  volume.blocks = built.image.blocks;
  volume.blocks.resize(std::size_t{total} * disk::kBlockSize, 0);
  const std::uint8_t* named = volume.block(disk::kVolumeDirKey) + disk::entry_offset(1);  // FILES' entry
  volume.dir_key = disk::get16(named + disk::entry::kKeyPointer);
  volume.dir_blocks = disk::get16(named + disk::entry::kBlocksUsed);
  return volume;
}

void make_tree(WrittenVolume& volume, std::size_t i, std::uint32_t eof, std::uint16_t key) {
  std::uint8_t* e = volume.entry(i);
  e[disk::entry::kStorageAndLength] = static_cast<std::uint8_t>(static_cast<unsigned>(disk::Storage::tree) << 4 |
                                                                (e[disk::entry::kStorageAndLength] & 0x0F));
  disk::put24(e + disk::entry::kEof, eof);
  disk::put16(e + disk::entry::kKeyPointer, key);
}

void put_pointer(WrittenVolume& volume, std::size_t n, std::size_t i, std::uint16_t value) {
  volume.block(n)[i] = static_cast<std::uint8_t>(value);
  volume.block(n)[disk::kPointersPerIndex + i] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace pelnor::testing
