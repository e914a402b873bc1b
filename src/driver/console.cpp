#include "driver/console.hpp"

#include <string>

#ifndef PELNOR_VERSION
#error "PELNOR_VERSION must name the project version"
#endif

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

void print_help(std::FILE* console) {
  print_usage(console);
  print_line(console, "       pelnor --help | -h | --version");
  print_line(console, "Converts the library LIB.DAT, with its names LIB.NAM when there, into the");
  print_line(console, "folder LIB beside it; LIB may be given as LIB, LIB.DAT or LIB.NAM.");
  print_line(console, "Output1, the \"images\" of the closing line: the sheet files SET.A, SET.B, ...,");
  print_line(console, "  each an Apple II hi-res screen of nine graphics saved as BSAVE saves it,");
  print_line(console, "  to BLOAD at $2000 under ProDOS.");
  print_line(console, "Output2, the \"quillet\": for every graphic named in LIB.NAM, its picture");
  print_line(console, "  copy, a clip-art file of the graphic named after it, and STEM.RAG and");
  print_line(console, "  STEM.RAX, its small hi-res bitmap plain and run-length coded (STEM: the");
  print_line(console, "  name's first 11 characters).");
  print_line(console, "  --help, -h   show this text");
  print_line(console, "  --version    show the version");
}

void print_version(std::FILE* console) { print_line(console, "pelnor " PELNOR_VERSION); }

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
