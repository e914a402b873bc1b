#include "make/make_run.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "io/progress.hpp"
#include "io/shown_text.hpp"
#include "make/library_writer.hpp"
#include "make/names.hpp"
#include "make/options.hpp"
#include "make/sources.hpp"
#include "make/split_sets.hpp"

namespace pelnor::make {

namespace {

#ifndef PELNOR_VERSION
#error "PELNOR_VERSION must name the project version"
#endif

// Every line passes through write_shown: the names in it come from
// pictures, images and folder listings, and a terminal must never obey one.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err), progress_(progress_sink(err, false), "pelnor-make") {}
  void say(std::string_view line) {
    progress_.clear();
    const bool ok = write_shown(out_, line) && std::fputc('\n', out_) != EOF;
    output_ok_ = output_ok_ && ok;
  }
  void fail(std::string_view what, std::string_view reason) {
    progress_.clear();
    std::fputs("pelnor-make: ", err_);
    write_shown(err_, what);
    std::fputs(": ", err_);
    write_shown(err_, reason);
    std::fputc('\n', err_);
  }
  void fail(std::string_view reason) {
    progress_.clear();
    std::fputs("pelnor-make: ", err_);
    write_shown(err_, reason);
    std::fputc('\n', err_);
  }
  // A console that could not take the lines (standard output on a full
  // disk) fails the run: what it says is part of what it does.
  bool finish() {
    if (std::fflush(out_) == 0 && std::ferror(out_) == 0 && output_ok_) return true;
    fail("standard output: cannot be written");
    return false;
  }
  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }
  // Long work's count on a terminal (io/progress), cleared by every line above.
  void count(std::size_t done, std::size_t total, std::string_view what) { progress_.count(done, total, what); }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool output_ok_ = true;
  Progress progress_;
};

std::string count_text(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Collected {
  std::vector<MadeGraphic> graphics;
  Guard guard;
  std::size_t failed_sources = 0;
  std::size_t pictures = 0;
};

// Names longer than a record holds are cut, each said on its own line.
void fit_names(Console& console, const std::string& source, std::vector<MadeGraphic>& graphics) {
  for (MadeGraphic& graphic : graphics) {
    FittedName fitted = fit_name(graphic.name);
    if (fitted.cut) {
      console.say(source + ": name \"" + graphic.name + "\" cut to " + std::to_string(kNameLength) + " bytes: \"" +
                  fitted.name + "\"");
    }
    graphic.name = std::move(fitted.name);
  }
}

Collected read_all(const Options& options, Console& console) {
  SourceSettings settings;
  settings.picture = options.picture;
  settings.picture_name = options.name;
  Collected all;
  all.guard.overwrite = options.overwrite;
  std::vector<ReadSource> reads;
  for (const std::string& argument : options.sources) {
    ReadSource read = read_source(argument, settings);
    for (const FileIdentity& input : read.outcome.inputs) all.guard.sources.push_back({input, argument});
    if (read.kind == SourceKind::converted_folder || read.kind == SourceKind::folder) {
      for (const FileIdentity& file : library_beside(argument)) all.guard.beside.push_back({file, argument});
    }
    reads.push_back(std::move(read));
    console.count(reads.size(), options.sources.size(), "SOURCEs read");
  }
  // The volumes of a split set are one SOURCE, at the place of the first given.
  for (TakenSource& taken : join_split_sets(options.sources, std::move(reads))) {
    SourceOutcome& outcome = taken.read.outcome;
    if (!outcome.failures.empty()) {
      for (const SourceFailure& failure : outcome.failures) console.fail(failure.what, failure.reason);
      all.failed_sources += taken.arguments;
      continue;
    }
    all.pictures += outcome.pictures;
    console.say(taken.label + ": " + outcome.found);
    fit_names(console, taken.label, outcome.graphics);
    std::move(outcome.graphics.begin(), outcome.graphics.end(), std::back_inserter(all.graphics));
  }
  return all;
}

// Why nothing is written, or empty.
std::string refusal(const Options& options, const Collected& all) {
  if (all.failed_sources > 0) {
    return "nothing written: " + count_text(all.failed_sources, "SOURCE", "SOURCEs") + " of " +
           std::to_string(options.sources.size()) + " could not be used";
  }
  if (options.name && all.pictures > 1) {
    return "nothing written: --name names one picture, and " + std::to_string(all.pictures) +
           " were given; without --name each is named after its file";
  }
  if (all.graphics.empty()) {
    return "nothing written: the SOURCEs hold no graphics (pelnor-make --help says what each kind of SOURCE gives)";
  }
  if (!options.split && all.graphics.size() > kGraphicsPerLibrary) {
    return "nothing written: " + std::to_string(all.graphics.size()) + " graphics, more than the " +
           std::to_string(kGraphicsPerLibrary) + " one pelnor run converts; --split writes them in parts";
  }
  return {};
}

std::size_t named_in(const std::vector<MadeGraphic>& graphics, const LibraryPart& part) {
  return static_cast<std::size_t>(std::count_if(graphics.begin() + static_cast<std::ptrdiff_t>(part.first),
                                                graphics.begin() + static_cast<std::ptrdiff_t>(part.first + part.count),
                                                [](const MadeGraphic& g) { return !g.name.empty(); }));
}

std::string shown_path(const OutputName& output, const std::string& name) {
  return output.folder == "." ? name : output.folder + name;
}

// Numbered parts past this set, left from an earlier run that made more.
void say_stale_parts(Console& console, const OutputName& output, std::size_t parts) {
  HostFolder folder;
  if (!open_folder(output.folder, folder)) return;
  for (std::size_t k = parts + 1;; ++k) {
    const std::string name = output.name + "." + std::to_string(k) + ".DAT";
    if (inspect_in(folder, name.c_str()).kind == EntryKind::missing) break;
    console.say(shown_path(output, name) + ": left from an earlier run, not one of these " + std::to_string(parts) +
                " parts");
  }
  close_folder(folder);
}

int make_library(const Options& options, Console& console) {
  const OutputName output = output_name_of(options.output);  // a file's name: parse_options checks it
  Collected all = read_all(options, console);
  if (const std::string why = refusal(options, all); !why.empty()) {
    console.fail(why);
    return 1;
  }
  std::vector<LibraryPart> parts = plan_parts(output.name, all.graphics.size(), options.split);
  take_found_names(output, parts);
  const LibraryWrite written = write_parts(output, parts, all.graphics, all.guard);
  if (!written.problems.empty()) {
    for (const WriteProblem& problem : written.problems) console.fail(problem.path, problem.why);
    console.fail(written.nothing_written ? "nothing written" : written.where);
    return 1;
  }
  for (const LibraryPart& part : parts) {
    console.say(shown_path(output, part.data_name) + ", " + shown_path(output, part.name_name) + ": " +
                count_text(part.count, "graphic", "graphics") + " (" + std::to_string(named_in(all.graphics, part)) +
                " named)");
  }
  if (options.split) say_stale_parts(console, output, parts.size());
  console.say("Total: " + count_text(all.graphics.size(), "graphic", "graphics") + " from " +
              count_text(options.sources.size(), "SOURCE", "SOURCEs") + " in " +
              count_text(parts.size(), "library", "libraries"));
  return 0;
}

}  // namespace

int run_make(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Console console(out, err);
  const Options options = parse_options(argc, argv);
  if (options.help || options.version) {
    if (options.help) std::fputs((std::string(kUsage) + kHelpDetails).c_str(), out);
    if (options.version) std::fprintf(out, "pelnor-make %s\n", PELNOR_VERSION);
    return console.finish() ? 0 : 1;
  }
  if (!options.error.empty()) {
    show_usage_error(err, "pelnor-make", options.error, kUsage);
    return kUsageStatus;
  }
  const int status = make_library(options, console);
  return console.finish() ? status : 1;
}

}  // namespace pelnor::make
