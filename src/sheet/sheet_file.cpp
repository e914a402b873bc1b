#include "sheet/sheet_file.hpp"

namespace pelnor {

FileName sheet_file_name(int set_letter) {
  return FileName{'S', 'E', 'T', '.', static_cast<char>(set_letter), '\0'};
}

int create_sheet_file(const OutputDirectory& dir, const FileName& name) {
  return create_output_file(dir, name.data());
}

Fault write_sheet_file(const OutputDirectory& dir, const FileName& name, int fd,
                       const ScreenImage& screen) {
  return finish_output_file(dir, name.data(), fd, write_all(dir, fd, screen.data(), screen.size()));
}

void discard_sheet_file(const OutputDirectory& dir, const FileName& name, int fd) {
  finish_output_file(dir, name.data(), fd, false);
}

}  // namespace pelnor
