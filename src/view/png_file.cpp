#include "view/png_file.hpp"
#include "io/input_file.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace pelnor::view {

namespace {

// Where the encoder's bytes go: the open temporary file, the mark put in
// after IHDR. The encoder hands over the whole PNG in one call, but any
// number of calls is handled; the first failure is kept in the system's words.
struct Sink {
  int fd = -1;
  std::uint64_t taken = 0;  // the encoder's bytes so far
  std::string failure;
  void write(const std::uint8_t* data, std::size_t size) {
    if (failure.empty() && !write_fully(fd, data, size)) failure = last_host_error();
  }
};

void put_bytes(void* context, void* data, int size) {
  Sink& sink = *static_cast<Sink*>(context);
  if (!sink.failure.empty() || size <= 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  auto count = static_cast<std::size_t>(size);
  if (sink.taken < kMarkAt && sink.taken + count >= kMarkAt) {
    const auto head = static_cast<std::size_t>(kMarkAt - sink.taken);
    sink.write(bytes, head);
    sink.write(kMark.data(), kMark.size());
    bytes += head;
    count -= head;
    sink.taken += head;
  }
  sink.write(bytes, count);
  sink.taken += count;
}

constexpr const char* kForeignPicture =
    "exists, not a picture pelnor-view made: kept (-o DIR writes elsewhere, --overwrite replaces it)";

// Renames the finished temporary file onto the name; false, with `failure`
// set, when it cannot. A name that was free is taken only while it still
// is, unless `replace_any`.
bool rename_onto(const HostFolder& folder, const std::string& temporary, const std::string& name, bool was_free,
                 bool replace_any, std::string& failure) {
  if (!was_free || replace_any) {
    if (rename_in(folder, temporary.c_str(), name.c_str())) return true;
    failure = "cannot write: " + last_host_error();
    return false;
  }
  switch (place_new_in(folder, temporary.c_str(), name.c_str())) {
    case Placed::done: return true;
    case Placed::exists: failure = "cannot write: a file took the name meanwhile; kept"; return false;
    case Placed::failed: break;
  }
  failure = "cannot write: " + last_host_error();
  return false;
}

}  // namespace

bool is_own_png(const HostFolder& folder, const std::string& name) {
  const OpenedInput input = open_regular_in(folder, name.c_str());
  if (!input.opened()) return false;
  std::array<std::uint8_t, kMarkedHeadSize> head{};
  const std::size_t size = read_head(input.fd, head.data(), head.size());
  close_file(input.fd);
  return has_viewer_mark(head.data(), size);
}

std::string unwritable_target(const HostFolder& folder, const std::string& name,
                              const std::vector<FileIdentity>& inputs, bool replace_any) {
  const EntryInfo target = inspect_in(folder, name.c_str());
  if (target.kind == EntryKind::missing) return {};
  if (target.kind != EntryKind::regular) return "cannot write: " + std::string(kind_text(target.kind));
  const bool input = target.identity.known && std::find(inputs.begin(), inputs.end(), target.identity) != inputs.end();
  if (input) return "cannot write: is one of the inputs";
  return replace_any || is_own_png(folder, name) ? std::string() : kForeignPicture;
}

bool write_png(const HostFolder& folder, const std::string& name, const Picture& picture,
               const std::vector<FileIdentity>& inputs, std::string& error, bool replace_any) {
  if (!png_can_hold(static_cast<std::uint64_t>(picture.width), static_cast<std::uint64_t>(picture.height))) {
    error = "too large for a PNG";
    return false;
  }
  if (const std::string refusal = unwritable_target(folder, name, inputs, replace_any); !refusal.empty()) {
    error = refusal;
    return false;
  }
  std::string temporary;
  Sink sink{create_temporary_in(folder, name, temporary), 0, {}};
  if (sink.fd < 0) {
    error = "cannot create: " + last_host_error();
    return false;
  }
  const bool encoded = stbi_write_png_to_func(put_bytes, &sink, picture.width, picture.height, picture.channels,
                                              picture.pixels.data(), picture.width * picture.channels) != 0;
  if (sink.failure.empty() && !encoded) sink.failure = "the encoder failed";
  if (!close_file(sink.fd) && sink.failure.empty()) sink.failure = last_host_error();
  if (!sink.failure.empty()) {
    error = "cannot write: " + sink.failure;
  } else if (std::string refusal = unwritable_target(folder, name, inputs, replace_any); !refusal.empty()) {
    // Looked at again just before the rename: whatever took the name
    // meanwhile is left alone.
    error = std::move(refusal);
  } else {
    const bool was_free = inspect_in(folder, name.c_str()).kind == EntryKind::missing;
    if (rename_onto(folder, temporary, name, was_free, replace_any, error)) return true;
  }
  remove_file_in(folder, temporary.c_str());
  return false;
}

}  // namespace pelnor::view
