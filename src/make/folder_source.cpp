// A folder SOURCE. One that pelnor wrote (it holds SET.A) gives back the
// graphics of its sheets, slot by slot, named from its picture copies; any
// other folder gives its clip-art files and its pictures, each made into a
// graphic as a picture SOURCE is (but those pelnor-view made, drawings of
// files a folder holds, are passed over). Entries are taken in byte order of
// their names (a host folder has no catalog order of its own); only regular
// files are read, each opened without following a link, and only when its
// size is one this SOURCE can use (a clip-art file's, or a picture's name
// and at most the largest file read), so nothing larger is ever read. Every
// entry's identity is kept all the same: none of them, nor a file a link
// there leads to, is ever written over.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include "disk/host_read.hpp"
#include "make/clip_art_sources.hpp"
#include "make/folder_reading.hpp"
#include "make/host_types.hpp"
#include "make/sources.hpp"
#include "view/png_mark.hpp"

namespace pelnor::make {

namespace {

namespace fs = std::filesystem;

struct Listing {
  std::vector<FolderFile> files;  // sorted by name; index: into paths
  std::vector<fs::path> paths;
  std::vector<FileIdentity> entries;  // every entry's, and where a link leads: none may be written over
};

void note_entry(const fs::path& path, std::vector<FileIdentity>& entries) {
  for (const EntryInfo& info : {inspect_path(path), inspect_target(path)}) {
    if (info.identity.known) entries.push_back(info.identity);
  }
}

bool list_folder(const fs::path& folder, Listing& listing, SourceOutcome& outcome) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    FolderFile file;
    file.name = it->path().filename().string();
    file.shown = it->path().string();
    std::error_code status_error;
    file.usable = fs::is_regular_file(it->symlink_status(status_error));
    if (file.usable) file.size = it->file_size(status_error);
    if (status_error) file.usable = false;
    file.index = listing.paths.size();
    listing.paths.push_back(it->path());
    note_entry(it->path(), listing.entries);
    listing.files.push_back(std::move(file));
  }
  if (error) {
    outcome.failures.push_back({folder.string(), "cannot list the folder: " + error.message()});
    return false;
  }
  sort_by_name(listing.files);
  return true;
}

// The file's bytes, exactly its listed size, or a failure recorded.
ReadFolderFile host_reader(const Listing& listing) {
  return [&listing](const FolderFile& file, std::vector<std::uint8_t>& bytes, SourceOutcome& outcome) {
    disk::HostRead read = disk::read_regular_path(listing.paths[file.index], file.size, "expected");
    if (read.identity.known) outcome.inputs.push_back(read.identity);
    if (read.problem.empty() && read.bytes.size() != file.size) read.problem = "changed while it was read";
    if (!read.problem.empty()) {
      outcome.failures.push_back({file.shown, read.problem});
      return false;
    }
    bytes = std::move(read.bytes);
    return true;
  };
}

SourceOutcome read_converted_folder(const Listing& listing) {
  ConvertedReading reading = read_converted_files(listing.files, host_reader(listing));
  reading.outcome.found = "folder pelnor wrote, " + converted_text(reading);
  return std::move(reading.outcome);
}

// A picture of a folder, told by its name (any case): only such files are
// read to be decoded, so that a folder of other large files costs nothing.
bool has_picture_name(const std::string& name) {
  static constexpr std::array<std::string_view, 12> kExtensions{".png", ".gif", ".bmp", ".jpg", ".jpeg", ".pgm",
                                                                ".ppm", ".pnm", ".webp", ".tif", ".tiff", ".svg"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kExtensions.begin(), kExtensions.end(), [&lower](std::string_view extension) {
    return lower.size() > extension.size() && lower.ends_with(extension);
  });
}

// A New Print Shop or PrintMaster file of the folder, by its name; the name
// files beside them (.PNM, .SDR) are read with them, not on their own.
bool is_family_file(const std::string& name) { return has_extension(name, ".POG") || has_extension(name, ".SHP"); }
bool is_family_name_file(const Listing& listing, const FolderFile& file) {
  for (const auto& [names, graphics] : {std::pair{".PNM", ".POG"}, std::pair{".SDR", ".SHP"}}) {
    if (!has_extension(file.name, names)) continue;
    const std::string stem = file.name.substr(0, file.name.size() - 4);
    for (const char* extension : {graphics, ".pog", ".shp"}) {
      if (find_file(listing.files, stem + extension) != nullptr) return true;
    }
  }
  return false;
}

// What a folder of clip art and pictures gave, and what it passed over.
struct FolderCounts {
  std::size_t clip_art = 0;
  std::size_t pictures = 0;
  std::size_t drawings = 0;  // pictures pelnor-view made: drawings of files, not graphics of their own
  std::size_t passed_over = 0;
};

// "folder, 2 clip-art files and 3 pictures (1 picture pelnor-view made and
// 4 other entries passed over)".
std::string folder_text(const FolderCounts& counts) {
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
  };
  std::string text = "folder, ";
  if (counts.pictures == 0 && counts.clip_art == 0) {
    text += "0 clip-art files or pictures";
  } else if (counts.pictures == 0) {
    text += count(counts.clip_art, " clip-art file", " clip-art files");
  } else if (counts.clip_art == 0) {
    text += count(counts.pictures, " picture", " pictures");
  } else {
    text += count(counts.clip_art, " clip-art file", " clip-art files") + " and " +
            count(counts.pictures, " picture", " pictures");
  }
  std::vector<std::string> passed;
  if (counts.drawings > 0) {
    passed.push_back(count(counts.drawings, " picture pelnor-view made", " pictures pelnor-view made"));
  }
  if (counts.passed_over > 0) passed.push_back(count(counts.passed_over, " other entry", " other entries"));
  if (passed.empty()) return text;
  return text + " (" + passed.front() + (passed.size() > 1 ? " and " + passed.back() : std::string()) + " passed over)";
}

// One picture of the folder: a graphic, unless pelnor-view made it.
void take_picture(const FolderFile& file, const std::vector<std::uint8_t>& bytes, const SourceSettings& settings,
                  SourceOutcome& outcome, FolderCounts& counts) {
  if (view::has_viewer_mark(bytes.data(), bytes.size())) {
    ++counts.drawings;
    return;
  }
  SourceOutcome picture = read_picture(file.shown, bytes, settings);
  if (!picture.failures.empty()) {
    outcome.failures.insert(outcome.failures.end(), picture.failures.begin(), picture.failures.end());
    return;
  }
  outcome.graphics.push_back(std::move(picture.graphics.front()));
  ++counts.pictures;
}

// A file of the family that is not a .DAT: Print Shop GS clip art (by the
// type its name or AppleDouble file keeps), a New Print Shop or PrintMaster
// file (by its name, then its bytes); their name files and AppleDouble
// files are passed over. Whether it was one of them.
bool take_family_file(const Listing& listing, const FolderFile& file, const SourceSettings& settings,
                      SourceOutcome& outcome, FolderCounts& counts) {
  if (is_apple_double_name(file.name) || is_family_name_file(listing, file)) {
    ++counts.passed_over;
    return true;
  }
  const fs::path& path = listing.paths[file.index];
  const std::optional<HostGsFile> gs = host_gs_file(path, file.name, file.size, outcome);
  if (!gs && !is_family_file(file.name)) return false;
  if (file.size > kLargestInput) {
    outcome.failures.push_back({file.shown, "is " + std::to_string(file.size) + " bytes, more than the largest file read (" +
                                                std::to_string(kLargestInput) + " bytes)"});
    return true;
  }
  std::vector<std::uint8_t> bytes;
  if (!host_reader(listing)(file, bytes, outcome)) return true;
  if (gs) {
    outcome.graphics.push_back({gs_graphic(gs->kind, bytes.data(), settings.picture), gs->name});
    ++counts.clip_art;
    return true;
  }
  SourceOutcome read = has_extension(file.name, ".POG") ? read_pog_source(path.string(), bytes)
                                                        : read_shp_source(path.string(), bytes, settings);
  for (SourceFailure& failure : read.failures) {
    if (failure.what == path.string()) failure.what = file.shown;
  }
  outcome.failures.insert(outcome.failures.end(), read.failures.begin(), read.failures.end());
  outcome.inputs.insert(outcome.inputs.end(), read.inputs.begin(), read.inputs.end());
  counts.clip_art += read.graphics.size();
  std::move(read.graphics.begin(), read.graphics.end(), std::back_inserter(outcome.graphics));
  return true;
}

// Any other folder: its clip-art files, by size, and its pictures, by name,
// in name order.
SourceOutcome read_clip_art_folder(const Listing& listing, const SourceSettings& settings) {
  SourceOutcome outcome;
  const ReadFolderFile read = host_reader(listing);
  FolderCounts counts;
  for (const FolderFile& file : listing.files) {
    if (file.usable && take_family_file(listing, file, settings, outcome, counts)) continue;
    const bool picture = file.usable && has_picture_name(file.name);
    if (!file.usable || (!picture && !is_clip_art_size(file.size))) {
      ++counts.passed_over;
      continue;
    }
    if (picture && file.size > kLargestInput) {
      outcome.failures.push_back({file.shown, "is " + std::to_string(file.size) +
                                                  " bytes, more than the largest file read (" +
                                                  std::to_string(kLargestInput) + " bytes)"});
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (!read(file, bytes, outcome)) continue;
    if (picture) {
      take_picture(file, bytes, settings, outcome, counts);
    } else {
      outcome.graphics.push_back({record_of(bytes), file.name});
      ++counts.clip_art;
    }
  }
  outcome.pictures = counts.pictures;
  outcome.found = folder_text(counts);
  return outcome;
}

}  // namespace

SourceOutcome read_folder(const fs::path& folder, SourceKind& kind, const SourceSettings& settings) {
  Listing listing;
  SourceOutcome listed;
  if (!list_folder(folder, listing, listed)) return listed;
  const bool converted = find_file(listing.files, kFirstSheet) != nullptr;
  kind = converted ? SourceKind::converted_folder : SourceKind::folder;
  SourceOutcome outcome = converted ? read_converted_folder(listing) : read_clip_art_folder(listing, settings);
  outcome.inputs.insert(outcome.inputs.end(), listing.entries.begin(), listing.entries.end());
  return outcome;
}

}  // namespace pelnor::make
