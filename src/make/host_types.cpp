#include "make/host_types.hpp"

#include "disk/host_read.hpp"

namespace pelnor::make {

namespace {

std::optional<std::pair<std::uint8_t, std::uint16_t>> apple_double_beside(const std::filesystem::path& path,
                                                                          const std::string& file_name,
                                                                          SourceOutcome& outcome) {
  const std::filesystem::path beside = path.parent_path() / (std::string(clipart::kAppleDoublePrefix) + file_name);
  if (inspect_path(beside).kind != EntryKind::regular) return std::nullopt;
  disk::HostRead read = disk::read_regular_path(beside, kLargestAppleDouble, "the largest AppleDouble file read");
  if (read.identity.known) outcome.inputs.push_back(read.identity);
  if (!read.problem.empty()) return std::nullopt;
  return clipart::apple_double_type(read.bytes);
}

}  // namespace

bool is_apple_double_name(const std::string& file_name) {
  return file_name.size() > 2 && file_name.starts_with(clipart::kAppleDoublePrefix);
}

std::optional<HostGsFile> host_gs_file(const std::filesystem::path& path, const std::string& file_name,
                                       std::uint64_t size, SourceOutcome& outcome) {
  if (size != clipart::kGsMonochromeSize && size != clipart::kGsColourSize) return std::nullopt;
  if (const std::optional<clipart::TypedName> typed = clipart::typed_name(file_name)) {
    if (const std::optional<clipart::GsKind> kind = clipart::gs_kind(typed->type, typed->aux, size)) {
      return HostGsFile{*kind, typed->name};
    }
    return std::nullopt;
  }
  if (is_apple_double_name(file_name)) return std::nullopt;
  if (const auto type = apple_double_beside(path, file_name, outcome)) {
    if (const std::optional<clipart::GsKind> kind = clipart::gs_kind(type->first, type->second, size)) {
      return HostGsFile{*kind, file_name};
    }
  }
  return std::nullopt;
}

}  // namespace pelnor::make
