#include "disk/options.hpp"

#include <algorithm>

#include "fs/prodos/layout.hpp"
#include "io/option_parser.hpp"

namespace pelnor::disk {

const char* const kUsage =
    "Usage: pelnor-disk [-q | -v] [-o IMAGE] [--size auto|140k|800k|32m|BLOCKS] [--volume NAME]\n"
    "                   [--only KINDS] [--split] [--overwrite] SOURCE...\n"
    "       pelnor-disk [-q | -v] --dos33 [-o IMAGE] [--volume N] [--only KINDS] [--split]\n"
    "                   [--overwrite] SOURCE...\n"
    "       pelnor-disk [-q] --list IMAGE\n"
    "       pelnor-disk [-q] --check IMAGE\n"
    "       pelnor-disk [-q | -v] --extract IMAGE DIR [--overwrite]\n"
    "       pelnor-disk --help | -h | --version\n";

const char* const kHelpDetails =
    "A SOURCE is a folder pelnor wrote or a library (ART, ART.DAT); each becomes a\n"
    "subdirectory of a ProDOS volume written to IMAGE (.po, .hdv or .2mg; a 140K\n"
    "volume also .do or .dsk, in DOS sector order). --dos33 writes a 140K DOS 3.3\n"
    "disk instead (IMAGE .dsk or .do, .po or .2mg; NAME.dsk by default), volume N\n"
    "1-254, one catalog for every SOURCE: a Print Shop graphics disk. KINDS are\n"
    "sheets, copies, bitmaps, other, comma-separated (default: copies with --dos33,\n"
    "else all). -q says nothing but errors (and the listing of --list); -v also\n"
    "names each file as it is written onto the image, with its ProDOS name and\n"
    "blocks (DOS 3.3: sectors), or written by --extract; --list and --check say\n"
    "no more with -v. Without -o (and for each volume of --split) an existing file\n"
    "is replaced only when it is an image pelnor-disk wrote, unless --overwrite.\n"
    "Options and operands come in any order; --opt=value or --opt value; -- ends\n"
    "the options.\n";

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// Every option; the values are checked below.
constexpr OptionRule kTable[] = {
    {"-o", "--output", "IMAGE"},
    {"--size", "", "a size (auto, 140k, 800k, 32m or a number of blocks)"},
    {"--volume", "", "a NAME (with --dos33 a number from 1 to 254)"},
    {"--only", "", "KINDS (sheets, copies, bitmaps, other, comma-separated)"},
    {"--dos33", ""},
    {"--split", ""},
    {"-q", "--quiet"},
    {"-v", "--verbose"},
    {"--overwrite", ""},
    {"--help", "-h"},
    {"--version", ""},
    {"--list", ""},
    {"--check", ""},
    {"--extract", ""},
};

bool set_mode(Options& options, Mode mode, const std::string& option) {
  if (options.mode != Mode::write) {
    options.error = option + ": only one of --list, --check, --extract, --help, --version";
    return false;
  }
  options.mode = mode;
  options.mode_option = option;
  return true;
}

// One option; gives false when the command line is wrong.
bool take_option(Options& options, const GivenOption& given) {
  const auto is = [&](std::string_view name) { return is_option(given, kTable, name); };
  const std::string& option = given.name;
  const std::string& value = given.value;
  if (is("-o")) return options.output = value, true;
  if (is("--size")) {
    if (parse_size(value, options.blocks)) return true;
    options.error = "--size takes auto, 140k, 800k, 32m or a number of blocks from 280 to 65535, not \"" + value + "\"";
    return false;
  }
  if (is("--volume")) return options.volume = value, true;  // checked with the operands: a name, or with --dos33 a number
  if (is("--only")) {
    FileKinds kinds = FileKinds::all();
    if (!parse_kinds(value, kinds, options.error)) return false;
    options.only = kinds;
    return true;
  }
  if (is("--dos33")) return options.dos33 = true;
  if (is("--split")) return options.split = true;
  if (is("-q")) return options.verbosity = Verbosity::quiet, true;
  if (is("-v")) return options.verbosity = Verbosity::verbose, true;
  if (is("--overwrite")) return options.overwrite = true;
  if (is("--help")) return set_mode(options, Mode::help, option);
  if (is("--version")) return set_mode(options, Mode::version, option);
  if (is("--list")) return set_mode(options, Mode::list, option);
  if (is("--check")) return set_mode(options, Mode::check, option);
  return set_mode(options, Mode::extract, option);
}

// "1" to "254", digits only.
bool parse_volume_number(std::string_view text, unsigned& number) {
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 254) return false;
  number = value;
  return true;
}

// A DOS 3.3 disk is 140K, its volume a number; --split needs no size.
void check_dos33(Options& options) {
  if (options.mode != Mode::write) {
    options.error = "--dos33: only when writing an image";
    return;
  }
  if (options.blocks && *options.blocks != kFloppy525Blocks) {
    options.error = "--size: a DOS 3.3 disk is 140K; with --dos33 only --size 140k is taken";
    return;
  }
  if (options.volume && !parse_volume_number(*options.volume, options.volume_number)) {
    options.error = "--volume takes a number from 1 to 254 with --dos33, not \"" + *options.volume + "\"";
  }
}

// --list and --check take IMAGE, --extract IMAGE and DIR, from the operands.
void take_image_operands(Options& options) {
  const bool extract = options.mode == Mode::extract;
  const std::size_t wanted = extract ? 2 : 1;
  if (options.sources.size() < wanted) {
    options.error = options.mode_option + (extract ? " needs IMAGE and DIR" : " needs IMAGE");
    return;
  }
  if (options.sources.size() > wanted) {
    options.error = options.sources[wanted] + ": unexpected argument";
    return;
  }
  options.image = options.sources[0];
  if (extract) options.dir = options.sources[1];
  options.sources.clear();
}

void check_operands(Options& options) {
  const bool writes = options.mode == Mode::write;
  if (writes && options.sources.empty()) options.error = "no SOURCE given";
  if (!writes) take_image_operands(options);
  if (writes && options.split && !options.blocks && !options.dos33) {
    options.error = "--split needs a --size (140k, 800k or BLOCKS)";
  }
  if (options.overwrite && options.mode != Mode::extract && !writes) {
    options.error = "--overwrite: only when writing an image or with --extract";
  }
  if (options.only && !writes) options.error = "--only: only when writing an image";
  // Any other name is made legal by the naming rule; an empty one holds
  // nothing to make a name of.
  if (options.volume && options.volume->empty() && !options.dos33) {
    options.error = "--volume: the name is empty; a volume name is 1 to 15 letters, digits or '.', a letter first";
  }
  if (options.dos33 && options.error.empty()) check_dos33(options);
}

}  // namespace

bool parse_size(std::string_view text, std::optional<std::uint32_t>& blocks) {
  const std::string size = lower(text);
  if (size == "auto") return blocks.reset(), true;
  if (size == "140k") return blocks = kFloppy525Blocks, true;
  if (size == "800k") return blocks = kFloppy35Blocks, true;
  if (size == "32m") return blocks = kMaxBlocks, true;
  if (size.empty() || size.size() > 5) return false;
  std::uint32_t value = 0;
  for (const char c : size) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value < kMinBlocks || value > kMaxBlocks) return false;
  blocks = value;
  return true;
}

Options parse_options(int argc, const char* const* argv) {
  Options options;
  CommandLine line = read_command_line("pelnor-disk", argc, argv, kTable);
  options.error = line.error;
  for (const GivenOption& given : line.options) {
    if (!options.error.empty() || !take_option(options, given)) break;
  }
  options.sources = std::move(line.operands);
  if (options.error.empty() && options.mode != Mode::help && options.mode != Mode::version) check_operands(options);
  return options;
}

}  // namespace pelnor::disk
