#include "make/options.hpp"

#include <array>
#include <string_view>

namespace pelnor::make {

const char* const kUsage =
    "Usage: pelnor-make -o LIB [--split] [--overwrite]\n"
    "                   [--fit print|screen|stretch] [--dither atkinson|floyd|none]\n"
    "                   [--threshold N] [--invert] [--name TEXT] SOURCE...\n"
    "       pelnor-make --help | --version\n"
    "Writes the library LIB.DAT / LIB.NAM from the SOURCEs, in order: libraries,\n"
    "folders pelnor wrote, folders of clip-art files, clip-art files (572 or 576\n"
    "bytes), disk images (the volumes of a pelnor-disk --split set, in any order,\n"
    "as one) and pictures (PNG, GIF, BMP, JPEG, PNM), each made into one graphic.\n"
    "  -o LIB       the library to write (LIB.DAT and LIB.NAM)\n"
    "  --split      more than 291 graphics as LIB.1.DAT/.NAM, LIB.2.DAT/.NAM, ...\n"
    "  --overwrite  replace LIB's files even when they are no library, or the\n"
    "               library beside a folder SOURCE (never a SOURCE's own file)\n"
    "  --fit F      print (default): proportions as printed; screen: as on the\n"
    "               hi-res screen; stretch: fill all 88 x 52\n"
    "  --dither D   atkinson (default), floyd, or none\n"
    "  --threshold N  with --dither none: grey levels below N (0-255) are ink (128)\n"
    "  --invert     ink and paper swapped\n"
    "  --name TEXT  the picture's name instead of its file's stem\n";

namespace {

template <typename T, std::size_t N>
bool pick(std::string_view value, const std::array<std::pair<std::string_view, T>, N>& table, T& chosen) {
  for (const auto& [word, choice] : table) {
    if (value == word) {
      chosen = choice;
      return true;
    }
  }
  return false;
}

constexpr std::array<std::pair<std::string_view, Fit>, 3> kFits{
    {{"print", Fit::print}, {"screen", Fit::screen}, {"stretch", Fit::stretch}}};
constexpr std::array<std::pair<std::string_view, Dither>, 3> kDithers{
    {{"atkinson", Dither::atkinson}, {"floyd", Dither::floyd}, {"none", Dither::none}}};

bool parse_threshold(std::string_view text, int& threshold) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  threshold = value;
  return value <= 255;
}

bool takes_value(std::string_view arg) {
  return arg == "-o" || arg == "--fit" || arg == "--dither" || arg == "--threshold" || arg == "--name";
}

// One option with its value; false with `error` set when it is wrong.
bool apply(Options& options, std::string_view arg, std::string_view value, bool& threshold_given) {
  if (arg == "-o") {
    options.output = value;
  } else if (arg == "--fit") {
    if (!pick(value, kFits, options.picture.fit)) options.error = "--fit takes print, screen or stretch, not \"" + std::string(value) + "\"";
  } else if (arg == "--dither") {
    if (!pick(value, kDithers, options.picture.dither)) options.error = "--dither takes atkinson, floyd or none, not \"" + std::string(value) + "\"";
  } else if (arg == "--threshold") {
    threshold_given = true;
    if (!parse_threshold(value, options.picture.threshold)) options.error = "--threshold takes a whole number from 0 to 255, not \"" + std::string(value) + "\"";
  } else if (arg == "--name") {
    options.name = std::string(value);
  }
  return options.error.empty();
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options options;
  bool threshold_given = false;
  bool sources_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (sources_only || arg.empty() || arg[0] != '-' || arg == "-") {
      options.sources.emplace_back(arg);
    } else if (arg == "--") {
      sources_only = true;
    } else if (arg == "--help" || arg == "--version") {
      (arg == "--help" ? options.help : options.version) = true;
      return options;
    } else if (arg == "--split") {
      options.split = true;
    } else if (arg == "--overwrite") {
      options.overwrite = true;
    } else if (arg == "--invert") {
      options.picture.invert = true;
    } else if (takes_value(arg)) {
      if (i + 1 >= argc) {
        options.error = std::string(arg) + " needs a value";
        return options;
      }
      if (!apply(options, arg, argv[++i], threshold_given)) return options;
    } else {
      options.error = "unknown option " + std::string(arg);
      return options;
    }
  }
  if (threshold_given && options.picture.dither != Dither::none) {
    options.error = "--threshold is the cut of --dither none";
  } else if (options.output.empty()) {
    options.error = "-o LIB names the library to write";
  } else if (options.sources.empty()) {
    options.error = "no SOURCE given";
  }
  return options;
}

}  // namespace pelnor::make
