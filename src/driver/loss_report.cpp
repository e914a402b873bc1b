#include "driver/loss_report.hpp"

#include "io/shown_text.hpp"

namespace pelnor {

namespace {

std::string graphic_text(int graphic) { return "graphic " + std::to_string(graphic); }

std::string whose(const FileOwner& owner) {
  switch (owner.kind) {
    case WrittenKind::sheet: return std::string("the sheet SET.") + owner.set_letter;
    case WrittenKind::copy: return graphic_text(owner.graphic) + "'s picture copy";
    case WrittenKind::bitmap: return graphic_text(owner.graphic) + "'s .RAG";
    case WrittenKind::compressed: return graphic_text(owner.graphic) + "'s .RAX";
  }
  return {};
}

bool is_bitmap_kind(WrittenKind kind) { return kind == WrittenKind::bitmap || kind == WrittenKind::compressed; }

// "NAME (graphic 3's picture copy, by graphic 7's picture copy)".
std::string item_text(const Replacement& r) {
  return std::string(view_of(r.name)) + " (" + whose(r.lost) + ", by " + whose(r.by) + ")";
}

// A .RAG replaced and then the .RAX beside it, by the same graphic's pair:
// one item, "CATERPILLAR.RAG/.RAX (graphic 3's, by graphic 7's)".
bool is_pair(const Replacement& rag, const Replacement& rax) {
  return rag.lost.kind == WrittenKind::bitmap && rax.lost.kind == WrittenKind::compressed &&
         rag.by.kind == WrittenKind::bitmap && rax.by.kind == WrittenKind::compressed &&
         rag.lost.graphic == rax.lost.graphic && rag.by.graphic == rax.by.graphic;
}

std::string pair_text(const Replacement& rag) {
  return std::string(view_of(rag.name)) + "/.RAX (" + graphic_text(rag.lost.graphic) + "'s, by " +
         graphic_text(rag.by.graphic) + "'s)";
}

// One line for the replacements of one kind of file, or nothing.
std::string kind_line(const WrittenFiles& files, bool (*of_kind)(WrittenKind), const char* one, const char* many,
                      const std::string& advice) {
  std::string items;
  std::size_t count = 0;
  for (std::size_t i = 0; i < files.replaced_count; ++i) {
    const Replacement& r = files.replaced[i];
    if (!of_kind(r.lost.kind)) continue;
    items += count == 0 ? "" : ", ";
    if (i + 1 < files.replaced_count && is_pair(r, files.replaced[i + 1])) {
      items += pair_text(r);
      ++i;
      ++count;
    } else {
      items += item_text(r);
    }
    ++count;
  }
  if (count == 0) return {};
  return "pelnor: " + std::to_string(count) + " " + (count == 1 ? one : many) + " replaced by a later file of the same name: " + items +
         "; " + advice + "\n";
}

std::string unread_line(const RunLosses& losses) {
  if (losses.unread == 0) return {};
  const std::uint64_t first = static_cast<std::uint64_t>(losses.graphics_converted) + 1;
  const std::uint64_t last = first + losses.unread - 1;
  const std::string which = losses.unread == 1 ? "graphic " + std::to_string(first)
                                               : "graphics " + std::to_string(first) + " to " + std::to_string(last);
  return "pelnor: " + std::string(losses.data_file) + ": " + which + " not converted: a run takes " +
         std::to_string(kGraphicsPerRun) + " graphics (sets A to 9); pelnor-make --split -o PART " +
         std::string(losses.data_file) + " makes libraries of " + std::to_string(kGraphicsPerRun) +
         " graphics each, to convert one by one\n";
}

}  // namespace

std::string format_losses(const RunLosses& given) {
  // A run that lost nothing allocates nothing here either.
  if (given.unread == 0 && (given.written == nullptr || given.written->replaced_count == 0)) return {};
  // The paths come from the command line: shown escaped, as every name is.
  const std::string data_file = shown_text(given.data_file);
  const std::string name_file = shown_text(given.name_file);
  RunLosses losses = given;
  losses.data_file = data_file;
  losses.name_file = name_file;
  std::string text = unread_line(losses);
  if (losses.written == nullptr) return text;
  const std::string keep_all = ", or put the library on a disk with pelnor-disk " + std::string(losses.data_file) +
                               ", which keeps every graphic";
  const std::string rename = "give those graphics names that differ in " + std::string(losses.name_file) + keep_all;
  text += kind_line(*losses.written, [](WrittenKind k) { return k == WrittenKind::sheet; }, "sheet file", "sheet files",
                    "rename those graphics in " + std::string(losses.name_file) + ": SET. and a set letter names a sheet");
  text += kind_line(*losses.written, [](WrittenKind k) { return k == WrittenKind::copy; }, "picture copy", "picture copies", rename);
  text += kind_line(*losses.written, is_bitmap_kind, ".RAG or .RAX file", ".RAG and .RAX files",
                    "those names are the picture name's first 11 characters: give those graphics names that differ "
                    "within them in " + std::string(losses.name_file) + keep_all);
  return text;
}

}  // namespace pelnor
