/*
 * Lays out a folder's files in converter order by indexing them once, then claiming them set by
 * set. The Arranger constructor files sheets by set number, copies by their leading record bytes
 * and bitmaps by upper-cased name. arrange() walks the sets in ascending order; each claimed file
 * is marked in used_ and appended to order_. Then files_ is rebuilt from order_ and the notes are
 * added. Because used_ is shared across all sets, a file taken for one graphic cannot match
 * another. arrange_sets builds a fresh Arranger for each call.
 */
#include "disk/folder_sets.hpp"

#include <map>
#include <optional>

#include "disk/set_files.hpp"
#include "io/listed_text.hpp"

namespace pelnor::disk {

namespace {

// Takes its text by value and changes only ASCII a to z.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The graphics of the sheets that lack one kind of file here.
struct Lacking {
  std::vector<std::size_t> graphics;  // their numbers
  std::vector<std::size_t> sets;      // the sets they are on
  void add(std::size_t graphic, std::size_t set) {
    graphics.push_back(graphic);
    // sets stays free of repeats only because add is called set by set in ascending order, as
    // arrange_set is.
    if (sets.empty() || sets.back() != set) sets.push_back(set);
  }
};

// "3 of the 18 graphics on its sheets have no picture copy here: graphics
// 10, 12 and 14, on SET.B; from the library, ..."
std::optional<SourceNote> lacking_note(const Source& source, const Lacking& lacking, std::size_t graphics,
                                       const std::string& what, FileKind kind) {
  const std::size_t count = lacking.graphics.size();
  // No note when nothing lacks this kind of file.
  if (count == 0) return std::nullopt;
  const auto number = [](std::size_t n) { return std::to_string(n); };
  const std::string sheets = listed_runs(lacking.sets, sheet_name, " to ");
  // When every graphic lacks the file (18 of 18), the note says "none of the 18". Otherwise it
  // counts them, with singular wording for one.
  const std::string which =
      count == graphics ? "none of the " + std::to_string(graphics) + " graphics on its sheets, " + sheets + ", has a " +
                              what + " here"
                        : std::to_string(count) + " of the " + std::to_string(graphics) + " graphics on its sheets " +
                              (count == 1 ? "has" : "have") + " no " + what + " here: " +
                              (count == 1 ? "graphic " : "graphics ") + listed_runs(lacking.graphics, number, "-") + ", on " +
                              sheets;
  const std::string text =
      which + "; from the library, pelnor-disk " + source.base_path.string() + ".DAT gives every graphic its own";
  return SourceNote{text, kind};
}

class Arranger {
 public:
  // used_ holds one flag for each file, all false at first.
  explicit Arranger(Source& source) : source_(source), files_(source.files), used_(files_.size(), false) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const FileKind kind = file_kind(files_[i].name, files_[i].bytes);
      if (kind == FileKind::sheet) {
        // A sheet-kind name that set_of_sheet_name rejects stays unindexed and ends among the
        // other files. emplace keeps the first file for a set.
        if (const std::optional<std::size_t> set = set_of_sheet_name(files_[i].name)) sheets_.emplace(*set, i);
      } else if (kind == FileKind::copy) {
        // Copies with equal record bytes share a key. Their indices stay in name order, so copy_of
        // hands them out first to last.
        copies_[record_key(files_[i].bytes)].push_back(i);
      } else if (kind == FileKind::bitmap) {
        // When two names differ only in case, emplace keeps the first.
        bitmaps_.emplace(upper(files_[i].name), i);
      }
    }
  }

  void arrange() {
    // Without sheets nothing moves and no notes are added, so the files keep their name order.
    if (sheets_.empty()) return;
    const std::size_t last_set = sheets_.rbegin()->first;
    for (const auto& [set, sheet] : sheets_) arrange_set(set, sheet, set == last_set);
    // Every file no set took follows, still in name order.
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (!used_[i]) order_.push_back(i);
    }
    std::vector<SourceFile> ordered;
    ordered.reserve(files_.size());
    // files_ refers to source.files, so this replaces the source's own list.
    for (const std::size_t i : order_) ordered.push_back(std::move(files_[i]));
    files_ = std::move(ordered);
    for (auto note : {lacking_note(source_, no_copy_, graphics_, "picture copy", FileKind::copy),
                      lacking_note(source_, no_bitmaps_, graphics_, ".RAG and .RAX", FileKind::bitmap)}) {
      if (note) source_.notes.push_back(std::move(*note));
    }
  }

 private:
  static std::string record_key(const Bytes& bytes) {
    // Called only for copy-kind files, which are kCopySize bytes long.
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kGraphicRecordSize));
  }

  void take(std::size_t file, std::size_t set) {
    used_[file] = true;
    files_[file].set = set;
    order_.push_back(file);
  }

  // The first copy not yet taken that holds this graphic.
  std::optional<std::size_t> copy_of(const GraphicRecord& record) {
    const auto found = copies_.find(std::string(record.begin(), record.end()));
    if (found == copies_.end()) return std::nullopt;
    for (const std::size_t i : found->second) {
      if (!used_[i]) return i;
    }
    return std::nullopt;
  }

  // The file `name` when it is there, not yet taken and holds `bytes`.
  std::optional<std::size_t> bitmap_of(const std::string& name, const Bytes& bytes) {
    const auto found = bitmaps_.find(name);
    // A missing name, an already taken file or different bytes each give nullopt, and the graphic
    // then counts as lacking bitmaps.
    if (found == bitmaps_.end() || used_[found->second] || files_[found->second].bytes != bytes) return std::nullopt;
    return found->second;
  }

  void arrange_set(std::size_t set, std::size_t sheet, bool last) {
    take(sheet, set);
    const SetPlace& place = set_places()[set];
    std::vector<GraphicRecord> records;
    std::vector<std::optional<std::size_t>> copies;
    for (std::size_t slot = 0; slot < place.size; ++slot) {
      records.push_back(graphic_in_slot(files_[sheet].bytes, slot));
      copies.push_back(copy_of(records.back()));
      // Marking a copy used at once gives two equal graphics on a sheet distinct copies. take()
      // adds them to order_ later, in slot order.
      if (copies.back()) used_[*copies.back()] = true;  // one graphic's; placed in order below
    }
    std::size_t count = place.size;
    while (last && count > 0 && !copies[count - 1] && is_all_ink(records[count - 1])) --count;
    graphics_ += count;
    for (std::size_t slot = 0; slot < count; ++slot) {
      const std::size_t number = place.first + slot;
      // With no copy there is no stem to look bitmaps up by, so the graphic lacks both.
      if (!copies[slot]) {
        no_copy_.add(number, set);
        no_bitmaps_.add(number, set);
        continue;
      }
      take(*copies[slot], set);
      // A name shorter than 11 characters is kept whole.
      const std::string stem = upper(files_[*copies[slot]].name).substr(0, 11);
      // made[1] and made[2] are the bytes the .RAG and .RAX files must equal.
      const std::vector<NamedBytes> made = graphic_files(records[slot], "COPY", stem);
      const std::optional<std::size_t> rag = bitmap_of(stem + ".RAG", made[1].bytes);
      const std::optional<std::size_t> rax = bitmap_of(stem + ".RAX", made[2].bytes);
      if (rag) take(*rag, set);
      if (rax) take(*rax, set);
      // When only one bitmap matches, it is still taken, but the graphic is noted as lacking.
      if (!rag || !rax) no_bitmaps_.add(number, set);
    }
  }

  Source& source_;
  std::vector<SourceFile>& files_;  // in name order until arranged
  std::vector<bool> used_;
  std::vector<std::size_t> order_;
  std::map<std::size_t, std::size_t> sheets_;                  // set -> its sheet, the first by name
  std::map<std::string, std::vector<std::size_t>> copies_;     // record bytes -> the copies holding them
  std::map<std::string, std::size_t> bitmaps_;                 // upper-cased name -> the .RAG or .RAX
  // Counts graphics over all sets after trimming; both notes use this as their total.
  std::size_t graphics_ = 0;
  Lacking no_copy_;
  Lacking no_bitmaps_;
};

}  // namespace

void arrange_sets(Source& source) { Arranger(source).arrange(); }

}  // namespace pelnor::disk
