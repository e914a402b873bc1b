#include "view/png_file.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>

namespace pelnor::view {

namespace {

// Where the encoder's bytes go: the open temporary file. The encoder hands
// over the whole PNG in one call, but any number of calls is handled; the
// first failure is kept in the system's words.
struct Sink {
  int fd = -1;
  std::string failure;
};

void put_bytes(void* context, void* data, int size) {
  Sink& sink = *static_cast<Sink*>(context);
  if (!sink.failure.empty() || size <= 0) return;
  if (!write_fully(sink.fd, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size))) {
    sink.failure = last_host_error();
  }
}

}  // namespace

std::string unwritable_target(const HostFolder& folder, const std::string& name,
                              const std::vector<FileIdentity>& inputs) {
  const EntryInfo target = inspect_in(folder, name.c_str());
  if (target.kind == EntryKind::missing) return {};
  if (target.kind != EntryKind::regular) return std::string(kind_text(target.kind));
  const bool input = target.identity.known && std::find(inputs.begin(), inputs.end(), target.identity) != inputs.end();
  return input ? "is one of the inputs" : std::string();
}

bool write_png(const HostFolder& folder, const std::string& name, const Picture& picture,
               const std::vector<FileIdentity>& inputs, std::string& error) {
  if (!png_can_hold(static_cast<std::uint64_t>(picture.width), static_cast<std::uint64_t>(picture.height))) {
    error = "too large for a PNG";
    return false;
  }
  if (const std::string refusal = unwritable_target(folder, name, inputs); !refusal.empty()) {
    error = "cannot write: " + refusal;
    return false;
  }
  std::string temporary;
  Sink sink{create_temporary_in(folder, name, temporary), {}};
  if (sink.fd < 0) {
    error = "cannot create: " + last_host_error();
    return false;
  }
  const bool encoded = stbi_write_png_to_func(put_bytes, &sink, picture.width, picture.height, 1,
                                              picture.pixels.data(), picture.width) != 0;
  if (sink.failure.empty() && !encoded) sink.failure = "the encoder failed";
  if (!close_file(sink.fd) && sink.failure.empty()) sink.failure = last_host_error();
  // Looked at again just before the rename: whatever took the name
  // meanwhile is left alone.
  std::string refusal = sink.failure.empty() ? unwritable_target(folder, name, inputs) : std::string();
  if (sink.failure.empty() && refusal.empty()) {
    if (rename_in(folder, temporary.c_str(), name.c_str())) return true;
    sink.failure = last_host_error();
  }
  error = "cannot write: " + (refusal.empty() ? sink.failure : refusal);
  remove_file_in(folder, temporary.c_str());
  return false;
}

}  // namespace pelnor::view
