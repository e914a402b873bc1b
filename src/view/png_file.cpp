#include "view/png_file.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace pelnor::view {

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kMarkAt = 8 + 12 + 13;  // the signature, then IHDR: its length, type, 13 bytes and CRC

// The CRC-32 of PNG chunks (ISO 3309, as the PNG format gives it), bit by
// bit: computed once, at compile time.
constexpr std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return crc ^ 0xFFFFFFFFU;
}

constexpr std::size_t kKeywordSize = sizeof "Software";  // with its NUL, which ends the keyword
constexpr std::size_t kTextSize = std::char_traits<char>::length(kSoftwareText);
constexpr std::size_t kMarkData = kKeywordSize + kTextSize;

// The tEXt chunk: length, "tEXt", "Software", NUL, the text, CRC.
constexpr std::array<std::uint8_t, 12 + kMarkData> make_mark() {
  std::array<std::uint8_t, 12 + kMarkData> chunk{};
  chunk[3] = static_cast<std::uint8_t>(kMarkData);
  std::size_t at = 4;
  for (const char c : std::string_view("tEXtSoftware")) chunk[at++] = static_cast<std::uint8_t>(c);
  chunk[at++] = 0;
  for (std::size_t i = 0; i < kTextSize; ++i) chunk[at++] = static_cast<std::uint8_t>(kSoftwareText[i]);
  const std::uint32_t crc = crc32(chunk.data() + 4, 4 + kMarkData);
  for (int shift = 24; shift >= 0; shift -= 8) chunk[at++] = static_cast<std::uint8_t>(crc >> shift);
  return chunk;
}
constexpr std::array<std::uint8_t, 12 + kMarkData> kMark = make_mark();
static_assert(kMarkData < 0x80, "the chunk's length is its last byte");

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
  std::array<std::uint8_t, kMarkAt + kMark.size()> head{};
  std::size_t size = 0;
  while (size < head.size()) {
    const long got = read_bytes(input.fd, head.data() + size, head.size() - size);
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  close_file(input.fd);
  constexpr std::uint8_t kIhdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  return size == head.size() && std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) &&
         std::equal(std::begin(kIhdr), std::end(kIhdr), head.begin() + 8) &&
         std::equal(kMark.begin(), kMark.end(), head.begin() + kMarkAt);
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
  const bool encoded = stbi_write_png_to_func(put_bytes, &sink, picture.width, picture.height, 1,
                                              picture.pixels.data(), picture.width) != 0;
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
