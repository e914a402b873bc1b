// A folder SOURCE. One that pelnor wrote (it holds SET.A) gives back the
// graphics of its sheets, slot by slot, named from its picture copies; any
// other folder gives its clip-art files. Entries are taken in byte order of
// their names (a host folder has no catalog order of its own); only regular
// files are read, each opened without following a link, and only when its
// size is one this SOURCE can use, so nothing larger is ever read. Every
// entry's identity is kept all the same: none of them, nor a file a link
// there leads to, is ever written over.
#include <system_error>

#include "disk/host_read.hpp"
#include "make/folder_reading.hpp"
#include "make/sources.hpp"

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

// Any other folder: its clip-art files, by size.
SourceOutcome read_clip_art_folder(const Listing& listing) {
  SourceOutcome outcome;
  const ReadFolderFile read = host_reader(listing);
  std::size_t passed_over = 0;
  for (const FolderFile& file : listing.files) {
    if (!file.usable || !is_clip_art_size(file.size)) {
      ++passed_over;
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (read(file, bytes, outcome)) outcome.graphics.push_back({record_of(bytes), file.name});
  }
  const std::size_t files = outcome.graphics.size();
  outcome.found = "folder, " + std::to_string(files) + (files == 1 ? " clip-art file" : " clip-art files");
  if (passed_over > 0) {
    outcome.found += " (" + std::to_string(passed_over) + (passed_over == 1 ? " other entry" : " other entries") +
                     " passed over)";
  }
  return outcome;
}

}  // namespace

SourceOutcome read_folder(const fs::path& folder, SourceKind& kind) {
  Listing listing;
  SourceOutcome listed;
  if (!list_folder(folder, listing, listed)) return listed;
  const bool converted = find_file(listing.files, kFirstSheet) != nullptr;
  kind = converted ? SourceKind::converted_folder : SourceKind::folder;
  SourceOutcome outcome = converted ? read_converted_folder(listing) : read_clip_art_folder(listing);
  outcome.inputs.insert(outcome.inputs.end(), listing.entries.begin(), listing.entries.end());
  return outcome;
}

}  // namespace pelnor::make
