// The command line of pelnor-disk:
//   pelnor-disk [-q | -v] [-o IMAGE] [--size auto|140k|800k|32m|BLOCKS] [--volume NAME] [--only KINDS] [--split]
//               [--overwrite] SOURCE...
//   pelnor-disk --dos33 [-o IMAGE] [--volume N] [--only KINDS] [--split] [--overwrite] SOURCE...
//   pelnor-disk --list IMAGE | --check IMAGE | --extract IMAGE DIR [--overwrite] | --help | -h | --version
// read by the shared option parser (io/option_parser.hpp): any order, --opt=value, --.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/console.hpp"
#include "disk/file_kind.hpp"
#include "io/option_parser.hpp"

namespace pelnor::disk {

enum class Mode : std::uint8_t { write, list, check, extract, help, version };

struct Options {
  Mode mode = Mode::write;
  std::string output;                   // -o; empty: beside the first SOURCE
  std::optional<std::uint32_t> blocks;  // --size; empty: auto
  std::optional<std::string> volume;
  bool split = false;
  bool dos33 = false;                  // --dos33: a DOS 3.3 disk, not a ProDOS volume
  unsigned volume_number = 254;        // --dos33 --volume N: 1-254
  std::optional<FileKinds> only;       // --only; empty: copies with --dos33, else every kind
  // --extract: replace files already in DIR; writing: let a name the
  // program chose (no -o, a split set's volumes) replace a file it did not make
  bool overwrite = false;
  Verbosity verbosity = Verbosity::normal;  // -q, -v
  std::vector<std::string> sources;
  std::string image;  // --list, --check, --extract
  std::string dir;    // --extract
  std::string mode_option;  // --list, --check or --extract as written, for its messages
  std::string error;  // non-empty: the command line is wrong, and why
};

// A wrong command line's status, the same in every program; a failure is 1.
inline constexpr int kUsageStatus = kUsageErrorStatus;

Options parse_options(int argc, const char* const* argv);

// "auto" gives an empty optional in `blocks`; gives false for anything that
// is not a size from 280 to 65535 blocks.
bool parse_size(std::string_view text, std::optional<std::uint32_t>& blocks);

// The usage lines, shown with every wrong command line; --help shows them
// and then the details.
extern const char* const kUsage;
extern const char* const kHelpDetails;

}  // namespace pelnor::disk
