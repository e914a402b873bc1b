#include "disk/options.hpp"

#include <algorithm>

#include "disk/prodos/layout.hpp"

namespace pelnor::disk {

const char* const kUsage =
    "usage: pelnor-disk [-q | -v] [-o IMAGE] [--size auto|140k|800k|32m|BLOCKS] [--volume NAME]\n"
    "                   [--only KINDS] [--split] [--overwrite] SOURCE...\n"
    "       pelnor-disk [-q | -v] --dos33 [-o IMAGE] [--volume N] [--only KINDS] [--split]\n"
    "                   [--overwrite] SOURCE...\n"
    "       pelnor-disk [-q] --list IMAGE\n"
    "       pelnor-disk [-q] --check IMAGE\n"
    "       pelnor-disk [-q | -v] --extract IMAGE DIR [--overwrite]\n"
    "       pelnor-disk --help | --version\n"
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
    "is replaced only when it is an image pelnor-disk wrote, unless --overwrite.\n";

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// Walks the arguments, handing out option values.
struct Arguments {
  int argc;
  const char* const* argv;
  int next = 1;
  std::optional<std::string> pending;  // the value of an --option=value

  bool more() const { return next < argc; }
  std::string take() { return argv[next++]; }
  // `missing` names what the option takes, for the message when it is not there.
  bool value(Options& options, const std::string& option, std::string& out, std::string_view missing) {
    if (pending) {
      out = *pending;
      pending.reset();
      return true;
    }
    if (!more()) {
      options.error = option + " needs " + std::string(missing);
      return false;
    }
    out = take();
    return true;
  }
};

bool set_mode(Options& options, Mode mode, const std::string& option) {
  if (options.mode != Mode::write) {
    options.error = option + ": only one of --list, --check, --extract, --help, --version";
    return false;
  }
  options.mode = mode;
  return true;
}

// One option; gives false when the command line is wrong.
bool take_option(Options& options, Arguments& args, std::string option) {
  const std::size_t equals = option.find('=');
  if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
    args.pending = option.substr(equals + 1);
    option.resize(equals);
  }
  std::string value;
  if (option == "-o" || option == "--output") return args.value(options, option, options.output, "IMAGE");
  if (option == "--size") {
    if (!args.value(options, option, value, "a size (auto, 140k, 800k, 32m or a number of blocks)")) return false;
    if (parse_size(value, options.blocks)) return true;
    options.error = "--size " + value + ": not auto, 140k, 800k, 32m or a number of blocks from 280 to 65535";
    return false;
  }
  if (option == "--volume") {
    if (!args.value(options, option, value, "a NAME (with --dos33 a number from 1 to 254)")) return false;
    options.volume = value;  // checked with the other operands: a name, or with --dos33 a number
    return true;
  }
  if (option == "--only") {
    if (!args.value(options, option, value, "KINDS (sheets, copies, bitmaps, other, comma-separated)")) return false;
    FileKinds kinds = FileKinds::all();
    if (!parse_kinds(value, kinds, options.error)) return false;
    options.only = kinds;
    return true;
  }
  if (args.pending) {
    options.error = option + ": takes no value";
    return false;
  }
  if (option == "--dos33") return options.dos33 = true;
  if (option == "--split") return options.split = true;
  if (option == "-q" || option == "--quiet") return options.verbosity = Verbosity::quiet, true;
  if (option == "-v" || option == "--verbose") return options.verbosity = Verbosity::verbose, true;
  if (option == "--overwrite") return options.overwrite = true;
  if (option == "--help" || option == "-h") return set_mode(options, Mode::help, option);
  if (option == "--version") return set_mode(options, Mode::version, option);
  if (option == "--list" || option == "--check" || option == "--extract") {
    const Mode mode = option == "--list" ? Mode::list : option == "--check" ? Mode::check : Mode::extract;
    const bool extract = mode == Mode::extract;
    const char* missing = extract ? "IMAGE and DIR" : "IMAGE";
    return set_mode(options, mode, option) && args.value(options, option, options.image, missing) &&
           (!extract || args.value(options, option, options.dir, missing));
  }
  options.error = option + ": unknown option";
  return false;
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
    options.error = "--volume " + *options.volume + ": a DOS 3.3 volume number is 1 to 254";
  }
}

void check_operands(Options& options) {
  const bool writes = options.mode == Mode::write;
  if (writes && options.sources.empty()) options.error = "no SOURCE given";
  if (!writes && !options.sources.empty()) options.error = options.sources.front() + ": unexpected argument";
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
  Arguments args{argc, argv, 1, std::nullopt};
  bool operands_only = false;
  while (args.more() && options.error.empty()) {
    std::string arg = args.take();
    if (operands_only || arg.size() < 2 || arg[0] != '-') {
      options.sources.push_back(std::move(arg));
    } else if (arg == "--") {
      operands_only = true;
    } else if (!take_option(options, args, std::move(arg))) {
      break;
    }
  }
  if (options.error.empty() && options.mode != Mode::help && options.mode != Mode::version) check_operands(options);
  return options;
}

}  // namespace pelnor::disk
