// The floor a conversion is measured against: the least a program must do to
// put the same file tree on disk.
//
//   floor-writer --pack DIR PACK   packs the files of a finished output
//                                  directory into one file (not timed)
//   floor-writer PACK OUTDIR       reads the pack with one read, then makes
//                                  OUTDIR and writes every file straight
//                                  from memory: open, one write, close
//   floor-writer --replace PACK OUTDIR
//                                  the least a program must do to replace
//                                  every file of an existing OUTDIR so that
//                                  a power loss leaves the old file or the
//                                  new one: a temporary written and closed,
//                                  flushed, renamed over the file, and the
//                                  folder flushed
//   floor-writer --replace-unflushed PACK OUTDIR
//                                  the same without the two flushes
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(const std::string& path, std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == bytes.size();
}

// Pack: for each file, a 4-byte name length, the name, a 4-byte size, the bytes.
int pack(const std::string& dir, const std::string& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 1;
  std::vector<char> packed;
  auto put32 = [&](std::uint32_t v) { packed.insert(packed.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4); };
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::vector<char> bytes;
    if (!read_all(dir + "/" + name, bytes)) return 1;
    put32(static_cast<std::uint32_t>(name.size()));
    packed.insert(packed.end(), name.begin(), name.end());
    put32(static_cast<std::uint32_t>(bytes.size()));
    packed.insert(packed.end(), bytes.begin(), bytes.end());
  }
  ::closedir(d);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  return fd >= 0 && write_all(fd, packed.data(), packed.size()) && ::close(fd) == 0 ? 0 : 1;
}

int unpack(const std::string& in, const std::string& dir) {
  std::vector<char> packed;
  if (!read_all(in, packed)) return 1;
  ::mkdir(dir.c_str(), 0777);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd < 0) return 1;
  std::size_t at = 0;
  char name[256];
  while (at + 8 <= packed.size()) {
    std::uint32_t name_size, size;
    std::memcpy(&name_size, packed.data() + at, 4);
    std::memcpy(name, packed.data() + at + 4, name_size);
    name[name_size] = '\0';
    std::memcpy(&size, packed.data() + at + 4 + name_size, 4);
    const char* bytes = packed.data() + at + 8 + name_size;
    const int fd = ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || !write_all(fd, bytes, size) || ::close(fd) != 0) return 1;
    at += 8 + name_size + size;
  }
  return ::close(dir_fd) == 0 ? 0 : 1;
}

int replace(const std::string& in, const std::string& dir, bool flushed) {
  std::vector<char> packed;
  if (!read_all(in, packed)) return 1;
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd < 0) return 1;
  std::size_t at = 0;
  char name[256];
  char temporary[300];
  while (at + 8 <= packed.size()) {
    std::uint32_t name_size, size;
    std::memcpy(&name_size, packed.data() + at, 4);
    std::memcpy(name, packed.data() + at + 4, name_size);
    name[name_size] = '\0';
    std::memcpy(&size, packed.data() + at + 4 + name_size, 4);
    const char* bytes = packed.data() + at + 8 + name_size;
    std::snprintf(temporary, sizeof temporary, "%s.tmp000000", name);
    const int fd = ::openat(dir_fd, temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || !write_all(fd, bytes, size) || ::close(fd) != 0) return 1;
    if (flushed) {
      const int again = ::openat(dir_fd, temporary, O_RDONLY);
      if (again < 0 || ::fsync(again) != 0 || ::close(again) != 0) return 1;
    }
    if (::renameat(dir_fd, temporary, dir_fd, name) != 0) return 1;
    if (flushed && ::fsync(dir_fd) != 0) return 1;
    at += 8 + name_size + size;
  }
  return ::close(dir_fd) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--replace") == 0) return replace(argv[2], argv[3], true);
  if (argc == 4 && std::strcmp(argv[1], "--replace-unflushed") == 0) return replace(argv[2], argv[3], false);
  if (argc == 4 && std::strcmp(argv[1], "--pack") == 0) return pack(argv[2], argv[3]);
  if (argc == 3) return unpack(argv[1], argv[2]);
  std::fprintf(stderr,
               "usage: floor-writer --pack DIR PACK | floor-writer PACK OUTDIR | "
               "floor-writer --replace[-unflushed] PACK OUTDIR\n");
  return 2;
}
