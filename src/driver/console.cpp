#include "driver/console.hpp"

#include <string>

namespace pelnor {

namespace {

void print_line(std::FILE* console, const char* line) {
  std::fputs(line, console);
  std::fputc('\n', console);
}

void print_text(std::FILE* console, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), console);
}

}  // namespace

void print_banner(std::FILE* console) {
  print_line(console, "Pelnor - graphic libraries to Apple II hi-res files for ProDOS");
  print_line(console, "Copyright (c) 2026 the Pelnor authors");
}

void print_usage(std::FILE* console) {
  print_line(console, "Usage is: \"Pelnor [old printshop.DAT]\"");
  print_line(console, "Output1:   Apple II Bsaved Images for use with ProDOS Quillet.");
  print_line(console, "Output2:   Individual Apple II Quillet Automatically Named.");
}

void print_failure(std::FILE* console, const Failure& failure) {
  print_text(console, format_failure(failure));
}

void print_directory(std::FILE* console, std::string_view directory) {
  print_text(console, "Images will be created in directory: ");
  print_text(console, directory);
  print_text(console, "\n");
}

void print_closing(std::FILE* console, int images) {
  std::fprintf(console, "Done! %d images created.\n", images);
}

void print_closing(std::FILE* console, int images, int pictures) {
  std::fprintf(console, "Done! %d images created. %d quillet created.\n", images, pictures);
}

}  // namespace pelnor
