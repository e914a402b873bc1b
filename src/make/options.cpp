#include "make/options.hpp"

#include <array>
#include <string_view>

#include "io/option_parser.hpp"
#include "make/library_writer.hpp"

namespace pelnor::make {

const char* const kUsage =
    "Usage: pelnor-make -o LIB [--split] [--overwrite]\n"
    "                   [--fit print|screen|stretch] [--dither auto|pattern|floyd|atkinson|none]\n"
    "                   [--threshold N] [--invert] [--name TEXT] SOURCE...\n"
    "       pelnor-make --help | -h | --version\n";

const char* const kHelpDetails =
    "Writes the library LIB.DAT / LIB.NAM from the SOURCEs, in order: libraries,\n"
    "folders pelnor wrote, other folders (their clip-art files and pictures),\n"
    "clip-art files (572 or 576 bytes), disk images (ProDOS or DOS 3.3: their\n"
    "clip-art files and the folders pelnor wrote on them; the volumes of a\n"
    "pelnor-disk --split set, in any order, as one), pictures (PNG, GIF, BMP,\n"
    "JPEG, PNM, WebP, TIFF, SVG), each made into one graphic, and the family's\n"
    "other clip art: New Print Shop .POG (names from its .PNM), PrintMaster .SHP\n"
    "(names from its .SDR) and Print Shop GS clip art (ProDOS type $F8, on an\n"
    "image or as a host file NAME#F8C313 / NAME#F8C323 or with its AppleDouble\n"
    "._NAME).\n"
    "  -o LIB       the library to write (LIB.DAT and LIB.NAM)\n"
    "  --split      more than 291 graphics as LIB.1.DAT/.NAM, LIB.2.DAT/.NAM, ...\n"
    "  --overwrite  replace LIB's files even when they are no library, or the\n"
    "               library beside a folder SOURCE (never a SOURCE's own file)\n"
    "  --fit F      print (default): proportions as printed; screen: as on the\n"
    "               hi-res screen; stretch: fill all 88 x 52\n"
    "  --dither D   auto (default): pattern for a drawing, floyd for a photo;\n"
    "               pattern: even ordered textures; floyd, atkinson: error\n"
    "               diffusion; none: ink below a threshold. Thin lines of a\n"
    "               drawing are kept as lines in every mode\n"
    "  --threshold N  with --dither none: grey levels below N (0-255) are ink\n"
    "               (default: picked from the picture)\n"
    "  --invert     ink and paper swapped\n"
    "  --name TEXT  the picture's name instead of its file's stem\n"
    "Options and operands come in any order; --opt=value or --opt value; -- ends\n"
    "the options.\n";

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
constexpr std::array<std::pair<std::string_view, Dither>, 5> kDithers{{{"auto", Dither::automatic},
                                                                      {"pattern", Dither::pattern},
                                                                      {"atkinson", Dither::atkinson},
                                                                      {"floyd", Dither::floyd},
                                                                      {"none", Dither::none}}};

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

// Every option, with what a value is for the message when it is missing.
constexpr OptionRule kTable[] = {
    {"-o", "--output", "LIB, the library to write"},
    {"--fit", "", "print, screen or stretch"},
    {"--dither", "", "auto, pattern, floyd, atkinson or none"},
    {"--threshold", "", "N, a whole number from 0 to 255"},
    {"--name", "", "TEXT, the picture's name"},
    {"--split", ""},
    {"--overwrite", ""},
    {"--invert", ""},
    {"--help", "-h"},
    {"--version", ""},
};

// One option with its value; false with `error` set when it is wrong.
bool apply(Options& options, const GivenOption& given, bool& threshold_given) {
  const auto arg = [&](std::string_view name) { return is_option(given, kTable, name); };
  const std::string_view value = given.value;
  if (arg("--help")) {
    options.help = true;
  } else if (arg("--version")) {
    options.version = true;
  } else if (arg("--split")) {
    options.split = true;
  } else if (arg("--overwrite")) {
    options.overwrite = true;
  } else if (arg("--invert")) {
    options.picture.invert = true;
  } else if (arg("-o")) {
    options.output = value;
  } else if (arg("--fit")) {
    if (!pick(value, kFits, options.picture.fit)) options.error = "--fit takes print, screen or stretch, not \"" + std::string(value) + "\"";
  } else if (arg("--dither")) {
    if (!pick(value, kDithers, options.picture.dither)) options.error = "--dither takes auto, pattern, floyd, atkinson or none, not \"" + std::string(value) + "\"";
  } else if (arg("--threshold")) {
    threshold_given = true;
    if (!parse_threshold(value, options.picture.threshold)) options.error = "--threshold takes a whole number from 0 to 255, not \"" + std::string(value) + "\"";
  } else if (arg("--name")) {
    options.name = std::string(value);
  }
  return options.error.empty();
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options options;
  bool threshold_given = false;
  CommandLine line = read_command_line("pelnor-make", argc, argv, kTable);
  options.error = line.error;
  for (const GivenOption& given : line.options) {
    if (!options.error.empty() || !apply(options, given, threshold_given)) break;
  }
  options.sources = std::move(line.operands);
  if (!options.error.empty() || options.help || options.version) return options;
  if (threshold_given && options.picture.dither != Dither::none) {
    options.error = "--threshold needs --dither none";
  } else if (options.output.empty()) {
    options.error = "needs -o LIB, the library to write (LIB.DAT and LIB.NAM)";
  } else if (output_name_of(options.output).name.empty()) {
    options.error = "-o " + options.output + ": names no library file (-o LIB writes LIB.DAT and LIB.NAM)";
  } else if (options.sources.empty()) {
    options.error = "no SOURCE given";
  }
  return options;
}

}  // namespace pelnor::make
