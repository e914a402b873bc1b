#include "io/output_file.hpp"

#include <algorithm>
#include <string_view>

namespace pelnor {

namespace {

// In memory a file's handle is its place in the folder's list.
int create_in_memory(MemoryFolder& folder, const char* name) {
  auto& files = folder.files;
  const auto same = std::find_if(files.begin(), files.end(),
                                 [&](const MemoryFile& file) { return file.name == name; });
  if (same != files.end()) {
    same->bytes.clear();
    return static_cast<int>(same - files.begin());
  }
  files.push_back(MemoryFile{name, {}});
  return static_cast<int>(files.size() - 1);
}

void remove_from_memory(MemoryFolder& folder, const char* name) {
  std::erase_if(folder.files, [&](const MemoryFile& file) { return file.name == name; });
}

}  // namespace

int create_output_file(const OutputDirectory& dir, const char* name) {
  if (dir.memory != nullptr) return create_in_memory(*dir.memory, name);
  return create_file_in(dir.host, name);
}

bool write_all(const OutputDirectory& dir, int file, const std::uint8_t* data, std::size_t size) {
  if (dir.memory != nullptr) {
    auto& bytes = dir.memory->files[static_cast<std::size_t>(file)].bytes;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  while (size > 0) {
    const long written = write_bytes(file, data, size);
    if (written < 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

Fault finish_output_file(const OutputDirectory& dir, const char* name, int file, bool written) {
  if (dir.memory != nullptr) {
    if (written) return Fault::none;
    remove_from_memory(*dir.memory, name);
    return Fault::cannot_write;
  }
  const bool closed = close_file(file);
  if (written && closed) return Fault::none;
  remove_file_in(dir.host, name);
  return Fault::cannot_write;
}

Fault write_output_file(const OutputDirectory& dir, const char* name, const std::uint8_t* data,
                        std::size_t size) {
  const int file = create_output_file(dir, name);
  if (file < 0) return Fault::cannot_create;
  return finish_output_file(dir, name, file, write_all(dir, file, data, size));
}

}  // namespace pelnor
