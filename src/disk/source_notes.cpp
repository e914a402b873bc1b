#include "disk/source_notes.hpp"

#include <string>
#include "io/listed_text.hpp"

namespace pelnor::disk {

namespace {

// -v: "LIB: graphic 2 as MY.CAT.2, MY.CAT.2.RAG and MY.CAT.2.RAX (MY.CAT is
// graphic 1's)", naming only the files that go on the image; empty when
// none of those is renamed.
std::string rename_line(const Source& source, const GraphicRename& rename, FileKinds on_image) {
  const bool copy = on_image.has(FileKind::copy);
  const bool bitmaps = on_image.has(FileKind::bitmap);
  if (!(copy && rename.copy_renamed) && !(bitmaps && rename.stem_renamed)) return {};
  std::vector<std::string> files;
  if (copy) files.push_back(rename.copy);
  if (bitmaps) {
    files.push_back(rename.stem + ".RAG");
    files.push_back(rename.stem + ".RAX");
  }
  return source.argument + ": graphic " + std::to_string(rename.graphic) + " as " + listed(files) + " (" +
         rename.why + ")";
}

void say_renames(const Source& source, FileKinds on_image, Console& console) {
  std::size_t numbered = 0;
  std::size_t unnamed = 0;
  for (const GraphicRename& rename : source.renames) {
    const std::string line = rename_line(source, rename, on_image);
    if (line.empty()) continue;
    console.detail(line);
    ++(rename.had_name ? numbered : unnamed);
  }
  const std::size_t count = numbered + unnamed;
  if (count == 0) return;
  std::vector<std::string> parts;
  if (numbered > 0) parts.push_back(std::to_string(numbered) + " numbered");
  if (unnamed > 0) parts.push_back(std::to_string(unnamed) + " without a name");
  const bool one = count == 1;
  console.say(source.argument + ": " + std::to_string(count) + (one ? " graphic" : " graphics") +
              " renamed to keep files of " + (one ? "its" : "their") + " own: " + listed(parts) + " (-v lists " +
              (one ? "it" : "them") + ")");
}

}  // namespace

void say_source_notes(const std::vector<Source>& sources, FileKinds on_image, Console& console) {
  for (const Source& source : sources) {
    for (const SourceNote& note : source.notes) {
      if (!note.about || on_image.has(*note.about)) console.fail(source.argument, note.text);
    }
    say_renames(source, on_image, console);
  }
}

}  // namespace pelnor::disk
