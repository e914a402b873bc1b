#include "io/output_file.hpp"

#include <algorithm>
#include <string_view>

namespace pelnor {

namespace {

std::size_t find_file(const MemoryFolder& folder, std::string_view name) {
  const auto& files = folder.files;
  return static_cast<std::size_t>(
      std::find_if(files.begin(), files.end(), [&](const MemoryFile& file) { return file.name == name; }) -
      files.begin());
}

// In memory a file's handle is its slot in the folder's handle list.
int create_in_memory(MemoryFolder& folder, const char* name) {
  std::size_t file = find_file(folder, name);
  if (file == folder.files.size()) {
    folder.files.push_back(MemoryFile{name, {}});
  } else {
    folder.files[file].bytes.clear();
  }
  auto& handles = folder.handles;
  auto slot = std::find_if(handles.begin(), handles.end(), [](const MemoryHandle& h) { return !h.open; });
  if (slot == handles.end()) slot = handles.insert(handles.end(), MemoryHandle{});
  *slot = MemoryHandle{file, 0, true};
  return static_cast<int>(slot - handles.begin());
}

void write_in_memory(MemoryFolder& folder, int file, const std::uint8_t* data, std::size_t size) {
  MemoryHandle& handle = folder.handles[static_cast<std::size_t>(file)];
  auto& bytes = folder.files[handle.file].bytes;
  if (bytes.size() < handle.offset + size) bytes.resize(handle.offset + size);
  std::copy_n(data, size, bytes.begin() + static_cast<std::ptrdiff_t>(handle.offset));
  handle.offset += size;
}

void remove_from_memory(MemoryFolder& folder, std::string_view name) {
  const std::size_t file = find_file(folder, name);
  if (file == folder.files.size()) return;
  folder.files.erase(folder.files.begin() + static_cast<std::ptrdiff_t>(file));
  for (MemoryHandle& handle : folder.handles) {
    if (!handle.open) continue;
    if (handle.file == file) handle.open = false;  // its file is gone
    if (handle.file > file) --handle.file;
  }
}

// True when `name` leads to one of the files the run reads: writing it
// would destroy the library while it is being converted.
bool is_an_input(const OutputDirectory& dir, const char* name) {
  const FileIdentity target = identify_file_in(dir.host, name);
  if (!target.known) return false;
  return std::any_of(dir.inputs.begin(), dir.inputs.end(),
                     [&](const FileIdentity& input) { return input.known && input == target; });
}

// What no output may replace: a folder, a FIFO, a device.
bool is_in_the_way(const OutputDirectory& dir, const char* name) {
  const EntryKind kind = inspect_in(dir.host, name).kind;
  return kind != EntryKind::missing && kind != EntryKind::regular && kind != EntryKind::link;
}

PendingOutput* pending_for(const OutputDirectory& dir, int fd) {
  for (PendingOutput& pending : dir.pending) {
    if (pending.fd == fd) return &pending;
  }
  return nullptr;
}

int create_on_host(const OutputDirectory& dir, const char* name) {
  if (is_device_name(name) || is_an_input(dir, name) || is_in_the_way(dir, name)) return -1;
  PendingOutput* slot = pending_for(dir, -1);
  if (slot == nullptr) return -1;
  slot->fd = create_temporary_in(dir.host, name, slot->temporary.data(), slot->temporary.size());
  return slot->fd;
}

// Closes the temporary file and renames it over `name`, looked at once more
// first: the name may have been given to an input or a folder meanwhile.
bool place_on_host(const OutputDirectory& dir, const char* name, int file, bool written) {
  PendingOutput* slot = pending_for(dir, file);
  const bool closed = close_file(file);
  if (slot == nullptr) return false;
  const char* temporary = slot->temporary.data();
  const bool placed = written && closed && !is_an_input(dir, name) && !is_in_the_way(dir, name) &&
                      rename_in(dir.host, temporary, name);
  if (!placed) remove_file_in(dir.host, temporary);
  slot->fd = -1;
  return placed;
}

}  // namespace

int create_output_file(const OutputDirectory& dir, const char* name) {
  if (dir.memory != nullptr) return create_in_memory(*dir.memory, name);
  return create_on_host(dir, name);
}

bool write_all(const OutputDirectory& dir, int file, const std::uint8_t* data, std::size_t size) {
  if (dir.memory != nullptr) {
    write_in_memory(*dir.memory, file, data, size);
    return true;
  }
  return write_fully(file, data, size);
}

Fault finish_output_file(const OutputDirectory& dir, const char* name, int file, bool written) {
  if (dir.memory != nullptr) {
    dir.memory->handles[static_cast<std::size_t>(file)].open = false;
    if (written) return Fault::none;
    remove_from_memory(*dir.memory, name);
    return Fault::cannot_write;
  }
  return place_on_host(dir, name, file, written) ? Fault::none : Fault::cannot_write;
}

Fault write_output_file(const OutputDirectory& dir, const char* name, const std::uint8_t* data,
                        std::size_t size) {
  const int file = create_output_file(dir, name);
  if (file < 0) return Fault::cannot_create;
  return finish_output_file(dir, name, file, write_all(dir, file, data, size));
}

}  // namespace pelnor
