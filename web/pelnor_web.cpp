// The page's way into the programs: plain C functions over the same runs
// the programs make. The page's JavaScript only moves bytes in and out and
// draws the pixels given here; every format is read and written by the
// project's own code.
//
// The files a user chooses are put into a stage, a folder of the module's
// own file system, which lives in the page's memory: the runs read them
// there by the names the user gave them, so their messages name the files
// as the programs would ("Unable to read ART.NAM."). A run's outputs come
// back as a Result: its console text, its status and its files.
//
// Each kind of run is one function here, over its program's run: the
// converter, pelnor-disk (ProDOS and DOS 3.3 disks written, images read)
// and pelnor-make (a library made from pictures, and the graphic a picture
// makes under the options chosen, drawn while they change).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "disk/console.hpp"
#include "disk/disk_run.hpp"
#include "disk/opened_image.hpp"
#include "fs/prodos/file_types.hpp"
#include "driver/console.hpp"
#include "driver/conversion_run.hpp"
#include "io/host_files.hpp"
#include "io/memory_folder.hpp"
#include "make/make_run.hpp"
#include "make/options.hpp"
#include "make/picture_graphic.hpp"
#include "make/picture_reader.hpp"
#include "make/sources.hpp"
#include "picture_pixels.hpp"
#include "view/view_file.hpp"

namespace {

namespace fs = std::filesystem;

// The stage holds the chosen files; renderings of loose bytes run in a
// folder of their own, so that a library among them never picks up a name
// file of the stage.
constexpr const char* kStage = "/stage";
constexpr const char* kLoose = "/loose";
constexpr const char* kExtracted = "EXTRACTED";  // --extract's DIR, in the stage

struct Item {
  std::string name;
  std::vector<std::uint8_t> bytes;  // a file's bytes, or a picture's RGBA pixels
  int width = 0;                    // a picture's size; 0 for a file
  int height = 0;
  std::string kind;  // a rendering's kind of file; a catalog entry's type
  std::uint32_t aux = 0;
  std::uint32_t size = 0;  // a catalog entry's EOF
  std::uint32_t blocks = 0;
  std::uint32_t marks = 0;  // a DOS 3.3 catalog entry's kMark... bits
};

// What a DOS 3.3 catalog entry has and is, for the page's table.
constexpr std::uint32_t kMarkAddress = 1;  // `aux` holds its load address
constexpr std::uint32_t kMarkLength = 2;   // `size` holds its length
constexpr std::uint32_t kMarkLocked = 4;
constexpr std::uint32_t kMarkDeleted = 8;

}  // namespace

// What one call gives back to the page; freed by pw_free.
struct PwResult {
  int status = 0;
  std::string out;  // standard output, or the converter's console
  std::string err;  // standard error
  std::string base;  // a conversion's base name: its folder, and the name of its downloads
  std::vector<Item> items;
};

namespace {

// A console the runs print to, read back whole once the run is over.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() const {
    std::string text;
    if (file_ == nullptr) return text;
    std::fflush(file_);
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  std::FILE* file_;
};

void make_empty_folder(const char* path) {
  std::error_code error;
  fs::remove_all(path, error);
  fs::create_directories(path, error);
}

void enter(const char* path) {
  std::error_code error;
  fs::current_path(path, error);
}

// Every regular file under `root`, by its path from there, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> files_under(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = fs::relative(it->path(), root, error).generic_string();
    const pelnor::view::InputFile file = pelnor::view::read_input(it->path().string());
    if (file.problem.empty()) files[name] = file.bytes;
  }
  return files;
}

void add_file(PwResult& result, std::string name, std::vector<std::uint8_t> bytes) {
  Item item;
  item.name = std::move(name);
  item.bytes = std::move(bytes);
  result.items.push_back(std::move(item));
}

// The Apple II's grey pixels (or a Print Shop GS graphic's colours) as the
// canvas takes them: R, G, B, A.
void add_picture(PwResult& result, std::string name, const pelnor::view::Rendering& rendering) {
  Item item;
  item.name = std::move(name);
  item.kind = pelnor::view::kind_name(rendering.kind);
  item.width = rendering.picture.width;
  item.height = rendering.picture.height;
  const std::vector<std::uint8_t>& pixels = rendering.picture.pixels;
  item.bytes.reserve(pixels.size() / static_cast<std::size_t>(rendering.picture.channels) * 4);
  if (rendering.picture.channels == 3) {
    for (std::size_t at = 0; at + 2 < pixels.size(); at += 3) {
      item.bytes.insert(item.bytes.end(), {pixels[at], pixels[at + 1], pixels[at + 2], 0xFF});
    }
  } else {
    for (const std::uint8_t grey : pixels) item.bytes.insert(item.bytes.end(), {grey, grey, grey, 0xFF});
  }
  result.items.push_back(std::move(item));
}

// The files of the stage that a run made or changed.
std::vector<std::string> changed_files(const std::map<std::string, std::vector<std::uint8_t>>& before,
                                       const std::map<std::string, std::vector<std::uint8_t>>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != bytes) names.push_back(name);
  }
  return names;
}

using ProgramRun = int (*)(int, const char* const*, std::FILE*, std::FILE*);

// Runs a program's run in the stage as `program ARGS...`, SOURCE_DATE_EPOCH
// set to `epoch` when it is not negative, and gives what it printed.
PwResult* run_in_stage(ProgramRun run, const char* program, std::vector<std::string> args, double epoch) {
  auto* result = new PwResult;
  enter(kStage);
  if (epoch >= 0) {
    setenv("SOURCE_DATE_EPOCH", std::to_string(static_cast<long long>(epoch)).c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
  args.insert(args.begin(), program);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  Capture out, err;
  result->status = run(static_cast<int>(args.size()), argv.data(), out.file(), err.file());
  result->out = out.text();
  result->err = err.text();
  unsetenv("SOURCE_DATE_EPOCH");
  return result;
}

PwResult* run_disk_in_stage(std::vector<std::string> args, double epoch) {
  return run_in_stage(pelnor::disk::run_disk, "pelnor-disk", std::move(args), epoch);
}

// The identities of the stage's own files: a file written again whole (to
// a temporary file renamed over it, as the programs write) is another file,
// even with the same bytes.
std::map<std::string, pelnor::FileIdentity> identities_in_stage(
    const std::map<std::string, std::vector<std::uint8_t>>& files) {
  std::map<std::string, pelnor::FileIdentity> identities;
  pelnor::HostFolder stage;
  if (!pelnor::open_folder(kStage, stage)) return identities;
  for (const auto& [name, bytes] : files) {
    if (name.find('/') == std::string::npos) identities[name] = pelnor::identify_file_in(stage, name.c_str());
  }
  pelnor::close_folder(stage);
  return identities;
}

// A run whose outputs are the files of the stage it wrote: new ones, and
// those written again (the same image asked for twice at the same time).
PwResult* run_with_outputs(ProgramRun run, const char* program, std::vector<std::string> args, double epoch) {
  const auto before = files_under(kStage);
  const auto identities_before = identities_in_stage(before);
  PwResult* result = run_in_stage(run, program, std::move(args), epoch);
  const auto after = files_under(kStage);
  const auto identities_after = identities_in_stage(after);
  const std::vector<std::string> changed = changed_files(before, after);
  for (const auto& [name, bytes] : after) {
    const auto was = identities_before.find(name);
    const auto is = identities_after.find(name);
    const bool rewritten = was != identities_before.end() && is != identities_after.end() && was->second.known &&
                           !(was->second == is->second);
    if (rewritten || std::find(changed.begin(), changed.end(), name) != changed.end()) add_file(*result, name, bytes);
  }
  return result;
}

// Arguments the page gives as one text, one a line (no argument the page
// passes holds a line break: it refuses such a name before calling).
std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The pictures of the stage decoded once, by name, so that a change of the
// options only makes the graphic again.
std::map<std::string, pelnor::make::DecodedPicture>& decoded_pictures() {
  static std::map<std::string, pelnor::make::DecodedPicture> pictures;
  return pictures;
}

// The picture `name` of the stage decoded as pelnor-make decodes it, or
// nullptr with the reason in `problem`.
const pelnor::make::DecodedPicture* decoded(const std::string& name, std::string& problem) {
  auto& pictures = decoded_pictures();
  if (const auto found = pictures.find(name); found != pictures.end()) return &found->second;
  enter(kStage);
  // pelnor-make's own reading of the SOURCE first, for its words about a
  // file it cannot use ("of an unknown kind", "damaged picture").
  const pelnor::make::ReadSource read = pelnor::make::read_source(name, {});
  if (!read.outcome.failures.empty()) {
    problem = read.outcome.failures.front().reason;
    return nullptr;
  }
  if (read.kind != pelnor::make::SourceKind::picture) {
    problem = "not a picture: " + read.outcome.found;
    return nullptr;
  }
  const pelnor::view::InputFile file = pelnor::view::read_input(name);
  if (!file.problem.empty()) {
    problem = file.problem;
    return nullptr;
  }
  pelnor::make::DecodedPicture picture = pelnor::make::decode_picture(file.bytes.data(), file.bytes.size());
  if (!picture.problem.empty()) {
    problem = picture.problem;
    return nullptr;
  }
  return &pictures.emplace(name, std::move(picture)).first->second;
}

// RGBA pixels of a decoded picture: grey spread to R, G and B, no alpha
// taken as opaque.
void add_decoded(PwResult& result, const std::string& name, const pelnor::make::DecodedPicture& picture) {
  Item item;
  item.name = name;
  item.kind = "picture";
  item.width = picture.width;
  item.height = picture.height;
  const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  const int channels = picture.channels;
  const bool colour = channels >= 3;
  const bool alpha = channels == 2 || channels == 4;
  item.bytes.resize(count * 4);
  const std::uint8_t* in = picture.pixels.get();
  for (std::size_t i = 0; i < count; ++i, in += channels) {
    std::uint8_t* out = &item.bytes[i * 4];
    out[0] = in[0];
    out[1] = colour ? in[1] : in[0];
    out[2] = colour ? in[2] : in[0];
    out[3] = alpha ? in[channels - 1] : 0xFF;
  }
  result.items.push_back(std::move(item));
}

// A graphic's 88 x 52 pixels, ink black and paper white.
void add_graphic(PwResult& result, const std::string& name, const pelnor::GraphicRecord& graphic) {
  Item item;
  item.name = name;
  item.kind = "graphic";
  item.width = pelnor::kGraphicWidth;
  item.height = pelnor::kGraphicHeight;
  item.bytes.reserve(static_cast<std::size_t>(pelnor::kGraphicWidth) * pelnor::kGraphicHeight * 4);
  for (const std::uint8_t byte : graphic) {
    for (const std::uint8_t mask : pelnor::bit_masks) {
      const std::uint8_t level = (byte & mask) != 0 ? 0x00 : 0xFF;
      item.bytes.insert(item.bytes.end(), {level, level, level, 0xFF});
    }
  }
  result.items.push_back(std::move(item));
}

}  // namespace

extern "C" {

// Empties the stage: the files of the last input are gone.
void pw_stage_reset() {
  decoded_pictures().clear();
  pelnor::web::forget_pixels();
  make_empty_folder(kStage);
  make_empty_folder(kLoose);
  enter(kStage);
}

// Puts a chosen file into the stage under its own name (a file of that name
// there already is replaced). Gives 0, or 1 when it could not be written.
int pw_stage_put(const char* name, const std::uint8_t* data, std::size_t size) {
  using namespace pelnor;
  HostFolder stage;
  if (!open_folder(kStage, stage)) return 1;
  std::string temporary;
  const int fd = create_temporary_in(stage, name, temporary);
  bool ok = fd >= 0 && write_fully(fd, data, size);
  if (fd >= 0) ok = close_file(fd) && ok;
  ok = ok && rename_in(stage, temporary.c_str(), name);
  if (!ok && !temporary.empty()) remove_file_in(stage, temporary.c_str());
  close_folder(stage);
  decoded_pictures().erase(name);
  return ok ? 0 : 1;
}

// The RGBA pixels (width x height, rows top first, alpha not premultiplied)
// the browser decoded the picture file `data` to, for pelnor-make's runs
// and previews of a file of the stage with these bytes. Gives 0, or 1 for
// a size of nothing.
int pw_stage_pixels(const std::uint8_t* data, std::size_t size, int width, int height, const std::uint8_t* rgba) {
  decoded_pictures().clear();
  return pelnor::web::stage_pixels(data, size, width, height, rgba) ? 0 : 1;
}

// An SVG drawing of width x height (its size as the browser gives it):
// the size of the rendering it is drawn at for fit 0 (print), 1 (screen) or
// 2 (stretch), as width << 16 | height; 0 for no such size.
int pw_drawing_rendering(int width, int height, int fit) {
  const pelnor::web::RenderingSize size = pelnor::web::drawing_rendering(width, height, fit);
  return size.width << 16 | size.height;
}

// The browser's rendering of the drawing `data` for that fit, at that size
// (RGBA, alpha not premultiplied). Gives 0, or 1 for a rendering of another size.
int pw_stage_drawing(const std::uint8_t* data, std::size_t size, int width, int height, int fit, int rendered_width,
                     int rendered_height, const std::uint8_t* rgba) {
  decoded_pictures().clear();
  return pelnor::web::stage_drawing(data, size, width, height, fit, rendered_width, rendered_height, rgba) ? 0 : 1;
}

// pelnor LIBRARY in the stage, into memory: the console lines (the banner
// first), in `err` the lines about graphics whose files did not all arrive,
// and the converted folder's files in the order the run makes them,
// named as in the folder pelnor makes, and the base name that folder has.
PwResult* pw_convert(const char* argument) {
  auto* result = new PwResult;
  enter(kStage);
  Capture console;
  pelnor::print_banner(console.file());
  pelnor::MemoryFolder folder;
  const pelnor::MemoryConversion run = pelnor::convert_into_memory(argument, folder, console.file());
  result->status = run.status;
  result->out = console.text();
  result->err = run.losses;  // graphics whose files did not all arrive, as pelnor says on standard error
  result->base = run.base;
  for (pelnor::MemoryFile& file : folder.files) add_file(*result, std::move(file.name), std::move(file.bytes));
  return result;
}

// The viewer's picture of a file of the stage (a library with its names,
// as pelnor-view draws it): one picture, its notes in `out`, or the reason
// there is none in `err`.
PwResult* pw_render(const char* name) {
  auto* result = new PwResult;
  enter(kStage);
  const pelnor::view::InputFile file = pelnor::view::read_input(name);
  if (!file.problem.empty()) {
    result->status = 1;
    result->err = file.problem;
    return result;
  }
  const pelnor::view::Rendering rendering = pelnor::view::render_file(name, file.bytes);
  for (const std::string& note : rendering.notes) result->out += note + "\n";
  if (!rendering.ok) {
    result->status = 1;
    result->err = rendering.error;
    return result;
  }
  add_picture(*result, name, rendering);
  return result;
}

// The same for bytes the page holds (a sheet of a conversion, a file of a
// disk), by the file's name alone.
PwResult* pw_render_bytes(const char* name, const std::uint8_t* data, std::size_t size) {
  auto* result = new PwResult;
  make_empty_folder(kLoose);
  enter(kLoose);
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::string file_name = pelnor::view::file_name_of(name);
  const pelnor::view::Rendering rendering = pelnor::view::render_file(file_name, bytes);
  for (const std::string& note : rendering.notes) result->out += note + "\n";
  if (rendering.ok) {
    add_picture(*result, name, rendering);
  } else {
    result->status = 1;
    result->err = rendering.error;
  }
  enter(kStage);
  return result;
}

// pelnor-disk -o IMAGE LIBRARY in the stage: the image (.po, .2mg; its size
// as pelnor-disk picks it) and the words of the run. `epoch` (whole seconds;
// a double, which JavaScript passes as it is) < 0: the files are dated now,
// as the program dates them without SOURCE_DATE_EPOCH.
PwResult* pw_write_image(const char* library, const char* image, double epoch) {
  return run_with_outputs(pelnor::disk::run_disk, "pelnor-disk", {"-o", image, library}, epoch);
}

// pelnor-disk --dos33 LIBRARY in the stage: the DOS 3.3 Print Shop disk
// NAME.dsk; and when the library's graphics are more than one disk holds,
// pelnor-disk --dos33 --split LIBRARY instead: NAME.1.dsk, NAME.2.dsk, ...
// (the run without --split refuses before it writes anything, and --split
// changes nothing else, so its failure and the split run's success mean
// exactly that the files did not fit). `base` says the command that made
// the disks, as a user would type it.
PwResult* pw_write_dos33(const char* library, double epoch) {
  PwResult* whole = run_with_outputs(pelnor::disk::run_disk, "pelnor-disk", {"--dos33", library}, epoch);
  whole->base = std::string("pelnor-disk --dos33 ") + library;
  // Only a library too big for one disk is made a set; any other refusal
  // (a file kept under the name, a damaged library) is the answer itself.
  const bool too_big = whole->err.find("use --split for several disks") != std::string::npos;
  if (whole->status == 0 || !whole->items.empty() || !too_big) return whole;
  PwResult* split = run_with_outputs(pelnor::disk::run_disk, "pelnor-disk", {"--dos33", "--split", library}, epoch);
  if (split->status != 0) {
    delete split;
    return whole;
  }
  delete whole;
  split->base = std::string("pelnor-disk --dos33 --split ") + library;
  return split;
}

// pelnor-make ARGS... in the stage (the arguments one a line): its words
// and the library files it wrote.
PwResult* pw_make(const char* arguments) {
  return run_with_outputs(pelnor::make::run_make, "pelnor-make", lines_of(arguments), -1);
}

// A picture of the stage as pelnor-make decodes it: its pixels (RGBA, its
// own size), or the reason it cannot be used in `err`.
PwResult* pw_picture(const char* name) {
  auto* result = new PwResult;
  std::string problem;
  const pelnor::make::DecodedPicture* picture = decoded(name, problem);
  if (picture == nullptr) {
    result->status = 1;
    result->err = problem;
    return result;
  }
  add_decoded(*result, name, *picture);
  return result;
}

// The 88 x 52 graphic pelnor-make makes of the picture `name` under the
// options given (one a line, as on its command line: --fit F, --dither D,
// --threshold N, --invert), read by pelnor-make's own option parser; a
// wrong option's reason in `err`.
PwResult* pw_preview(const char* name, const char* options) {
  auto* result = new PwResult;
  std::vector<std::string> args = lines_of(options);
  args.insert(args.begin(), {"pelnor-make", "-o", "PREVIEW"});
  args.emplace_back(name);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const pelnor::make::Options parsed = pelnor::make::parse_options(static_cast<int>(argv.size()), argv.data());
  std::string problem = parsed.error;
  const pelnor::make::DecodedPicture* picture = problem.empty() ? decoded(name, problem) : nullptr;
  if (picture == nullptr) {
    result->status = 1;
    result->err = problem;
    return result;
  }
  add_graphic(*result, name, pelnor::make::make_graphic(picture->view(), parsed.picture));
  return result;
}

// pelnor-disk --list IMAGE and --check IMAGE, as printed.
PwResult* pw_list(const char* image) { return run_disk_in_stage({"--list", image}, -1); }
PwResult* pw_check(const char* image) { return run_disk_in_stage({"--check", image}, -1); }

// pelnor-disk --extract IMAGE DIR: every file it writes, by its path in DIR.
PwResult* pw_extract(const char* image) {
  std::error_code error;
  fs::remove_all(fs::path(kStage) / kExtracted, error);
  PwResult* result = run_disk_in_stage({"--extract", image, kExtracted}, -1);
  for (auto& [name, bytes] : files_under(fs::path(kStage) / kExtracted)) add_file(*result, name, std::move(bytes));
  fs::remove_all(fs::path(kStage) / kExtracted, error);
  return result;
}

// The catalog of an image as the reader finds it: one item per entry, its
// path, type, aux type, blocks and EOF; for a DOS 3.3 disk (`base` "dos33")
// its name, type letter, sectors, marks and load address and length where
// the catalog has them; the reader's problems in `err`.
PwResult* pw_catalog(const char* image) {
  using namespace pelnor::disk;
  auto* result = new PwResult;
  enter(kStage);
  Capture out, err;
  Console console(out.file(), err.file());
  const OpenedImage opened = open_image(image, console);
  report_problems(image, opened, false, console);
  result->status = opened.readable ? 0 : 1;
  result->out = out.text();
  result->err = err.text();
  if (opened.dos33) {
    result->base = "dos33";
    for (const dos33::Entry& entry : opened.dos_catalog.entries) {
      Item item;
      item.name = entry.name;
      item.kind = std::string(1, entry.type_letter);
      item.blocks = entry.sectors;
      item.marks = (entry.locked ? kMarkLocked : 0) | (entry.deleted ? kMarkDeleted : 0);
      if (entry.address) {
        item.aux = *entry.address;
        item.marks |= kMarkAddress;
      }
      if (entry.length) {
        item.size = *entry.length;
        item.marks |= kMarkLength;
      }
      result->items.push_back(std::move(item));
    }
    return result;
  }
  result->base = "prodos";
  for (const CatalogEntry& entry : opened.catalog.entries) {
    Item item;
    item.name = entry.path;
    char scratch[4];
    item.kind = std::string(type_name(entry.file_type, scratch));
    item.aux = entry.aux;
    item.size = entry.eof;
    item.blocks = entry.blocks_used;
    result->items.push_back(std::move(item));
  }
  return result;
}

// Reading a result.
int pw_status(const PwResult* r) { return r->status; }
const char* pw_out(const PwResult* r) { return r->out.c_str(); }
const char* pw_err(const PwResult* r) { return r->err.c_str(); }
const char* pw_base(const PwResult* r) { return r->base.c_str(); }
int pw_count(const PwResult* r) { return static_cast<int>(r->items.size()); }
const char* pw_name(const PwResult* r, int i) { return r->items[i].name.c_str(); }
const std::uint8_t* pw_data(const PwResult* r, int i) { return r->items[i].bytes.data(); }
std::size_t pw_size(const PwResult* r, int i) { return r->items[i].bytes.size(); }
int pw_width(const PwResult* r, int i) { return r->items[i].width; }
int pw_height(const PwResult* r, int i) { return r->items[i].height; }
const char* pw_kind(const PwResult* r, int i) { return r->items[i].kind.c_str(); }
std::uint32_t pw_aux(const PwResult* r, int i) { return r->items[i].aux; }
std::uint32_t pw_eof(const PwResult* r, int i) { return r->items[i].size; }
std::uint32_t pw_blocks(const PwResult* r, int i) { return r->items[i].blocks; }
std::uint32_t pw_marks(const PwResult* r, int i) { return r->items[i].marks; }
void pw_free(PwResult* r) { delete r; }

}  // extern "C"
