#include "view/view_run.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "view/png_file.hpp"
#include "view/view_file.hpp"

namespace pelnor::view {

namespace {

constexpr int kMinScale = 1, kMaxScale = 8, kDefaultScale = 2;

#ifndef PELNOR_VERSION
#error "PELNOR_VERSION must name the project version"
#endif

struct Options {
  bool help = false;
  bool version = false;
  int scale = kDefaultScale;
  std::string output_dir;  // empty: beside each input
  std::vector<std::string> files;
};

void usage(std::FILE* to) {
  std::fputs(
      "Usage: pelnor-view [--scale N] [-o DIR] FILE...\n"
      "       pelnor-view --help | --version\n"
      "Renders sheets (SET.x), .RAG and .RAX bitmaps, picture copies, single graphics\n"
      "and whole .DAT libraries as PNG pictures: FILE.png beside each FILE, or in DIR.\n"
      "  --scale N   enlarge each pixel to N x N (1 to 8, default 2)\n"
      "  -o DIR      write the pictures into DIR\n"
      "  --help      show this text\n"
      "  --version   show the version\n",
      to);
}

bool parse(int argc, const char* const* argv, Options& options, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--scale" || arg == "-o") && i + 1 >= argc) {
      std::fprintf(err, "pelnor-view: %s needs a value\n", argv[i]);
      return false;
    }
    if (arg == "--help") {
      options.help = true;
      return true;
    }
    if (arg == "--version") {
      options.version = true;
      return true;
    }
    if (arg == "--scale") {
      const std::string value = argv[++i];
      const bool digit = value.size() == 1 && value[0] >= '0' + kMinScale && value[0] <= '0' + kMaxScale;
      if (!digit) {
        std::fprintf(err, "pelnor-view: --scale takes a whole number from %d to %d, not \"%s\"\n", kMinScale,
                     kMaxScale, value.c_str());
        return false;
      }
      options.scale = value[0] - '0';
    } else if (arg == "-o") {
      options.output_dir = argv[++i];
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.files.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(err, "pelnor-view: unknown option %s\n", argv[i]);
      usage(err);
      return false;
    } else {
      options.files.emplace_back(arg);
    }
  }
  if (options.files.empty()) {
    usage(err);
    return false;
  }
  return true;
}

std::string output_path(const Options& options, const std::string& input) {
  if (options.output_dir.empty()) return input + ".png";
  // The last component, after the last separator of the system (on Windows
  // also '\\' and a drive colon).
  const std::string name = std::filesystem::path(input).filename().string();
  return options.output_dir + "/" + name + ".png";
}

// An output directory that is not there is one fault, however many inputs.
bool output_dir_usable(const std::string& dir, std::FILE* err) {
  std::error_code failure;
  const auto status = std::filesystem::status(std::filesystem::path(dir), failure);
  if (std::filesystem::is_directory(status)) return true;
  const char* why = std::filesystem::exists(status) ? "not a directory" : "no such directory";
  std::fprintf(err, "pelnor-view: %s: %s\n", dir.c_str(), why);
  return false;
}

bool read_whole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool view_one(const Options& options, const std::string& input, std::FILE* out, std::FILE* err) {
  std::vector<std::uint8_t> bytes;
  std::error_code ignored;
  if (std::filesystem::is_directory(input, ignored)) {
    std::fprintf(err, "pelnor-view: %s: is a directory\n", input.c_str());
    return false;
  }
  if (!read_whole(input, bytes)) {
    std::fprintf(err, "pelnor-view: %s: cannot be read\n", input.c_str());
    return false;
  }
  const Rendering r = render_file(input, bytes);
  if (!r.ok) {
    std::fprintf(err, "pelnor-view: %s: %s\n", input.c_str(), r.error.c_str());
    return false;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(r.picture.width) * options.scale;
  const std::uint64_t height = static_cast<std::uint64_t>(r.picture.height) * options.scale;
  if (!png_can_hold(width, height)) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    std::fprintf(err, "pelnor-view: %s: too large to draw: %s pixels at scale %d, more than %s\n", input.c_str(),
                 size.c_str(), options.scale, std::to_string(kLargestPictureBytes).c_str());
    return false;
  }
  const Picture picture = enlarge(r.picture, options.scale);
  const std::string png = output_path(options, input);
  std::string error;
  if (!write_png(png, picture, error)) {
    std::fprintf(err, "pelnor-view: %s: %s\n", png.c_str(), error.c_str());
    return false;
  }
  std::fprintf(out, "%s: %s, %d x %d -> %s (%d x %d)\n", input.c_str(), kind_name(r.kind), r.picture.width,
               r.picture.height, png.c_str(), picture.width, picture.height);
  if (!r.note.empty()) std::fprintf(out, "%s: %s\n", input.c_str(), r.note.c_str());
  return true;
}

}  // namespace

int run_view(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (!parse(argc, argv, options, err)) return 1;
  if (options.help) {
    usage(out);
    return 0;
  }
  if (options.version) {
    std::fprintf(out, "pelnor-view %s\n", PELNOR_VERSION);
    return 0;
  }
  if (!options.output_dir.empty() && !output_dir_usable(options.output_dir, err)) return 1;
  bool all = true;
  for (const std::string& file : options.files) all = view_one(options, file, out, err) && all;
  return all ? 0 : 1;
}

}  // namespace pelnor::view
