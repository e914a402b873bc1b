#include "io/host_files_shared.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "io/host_files.hpp"

namespace pelnor {

namespace {
std::atomic<unsigned long> temporary_count{0};
}  // namespace

void write_temporary_name(std::string_view target, unsigned long process, char* name) {
  const auto tick = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  const unsigned long mix = tick ^ (++temporary_count * 0x9E3779B9UL) ^ (process << 12);
  std::memcpy(name, target.data(), target.size());
  std::snprintf(name + target.size(), kTemporarySuffixLength + 1, ".tmp%06lx", mix & 0xFFFFFFUL);
}

int create_temporary_in(const HostFolder& folder, std::string_view target, std::string& name) {
  name.assign(target.size() + kTemporarySuffixLength + 1, '\0');
  const int fd = create_temporary_in(folder, target, name.data(), name.size());
  name.resize(fd >= 0 ? target.size() + kTemporarySuffixLength : 0);
  return fd;
}

}  // namespace pelnor
