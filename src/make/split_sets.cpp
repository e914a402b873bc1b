#include "make/split_sets.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "fs/prodos/layout.hpp"
#include "fs/prodos/prodos_name.hpp"
#include "disk/set_files.hpp"
#include "make/image_volumes.hpp"
#include "io/listed_text.hpp"

namespace pelnor::make {

namespace {

using Volumes = std::vector<const SplitVolume*>;

// One set: its NAME, of one kind.
using SetKey = std::pair<bool, std::string>;
SetKey key_of(const SplitVolume& volume) { return {volume.volume.image.dos33, volume.name.set_name}; }

struct Words {
  std::string set;     // "split set BIG"
  std::string volume;  // "volume", or "disk" for DOS 3.3
};
Words words_of(const SplitVolume& volume) {
  return {"split set " + volume.name.set_name, volume.volume.image.dos33 ? "disk" : "volume"};
}

// A number given twice, and the numbers missing between 1 and the highest
// (only where two or more are given: one volume alone, say ART.2.dsk, may
// be a disk named so). The last volume cannot be missed this way: nothing
// on a volume says how many the set has.
std::vector<SourceFailure> number_problems(const Volumes& volumes, const std::string& label) {
  const Words words = words_of(*volumes.front());
  std::vector<SourceFailure> failures;
  for (std::size_t v = 1; v < volumes.size(); ++v) {
    if (volumes[v]->name.number != volumes[v - 1]->name.number) continue;
    failures.push_back({volumes[v]->volume.argument, "is " + words.volume + " " + std::to_string(volumes[v]->name.number) +
                                                         " of the " + words.set + ", as is " +
                                                         volumes[v - 1]->volume.argument + ": give each " +
                                                         words.volume + " once"});
  }
  if (volumes.size() < 2) return failures;
  std::vector<std::size_t> missing;
  std::size_t next = 1;
  for (const SplitVolume* volume : volumes) {
    for (; next < volume->name.number; ++next) missing.push_back(next);
    next = std::max(next, volume->name.number + 1);
  }
  if (!missing.empty()) {
    const SplitName& name = volumes.front()->name;
    const auto path = [&name](std::size_t k) { return name.prefix + std::to_string(k) + name.suffix; };
    failures.push_back({label, words.set + ": " + listed_runs(missing, path) + (missing.size() == 1 ? " is" : " are") +
                                   " missing; give every " + words.volume + " of the set"});
  }
  return failures;
}

// The volumes of a ProDOS set were written by one run, which dates every
// volume directory with its start: one dated otherwise is left from another
// run (pelnor-disk leaves volumes numbered past a smaller new set in place).
// DOS 3.3 disks keep no date.
std::vector<SourceFailure> date_problems(const Volumes& volumes, const std::string& label) {
  const auto created = [](const SplitVolume* volume) {
    const std::uint8_t* header = volume->volume.image.blocks + std::size_t{disk::kVolumeDirKey} * disk::kBlockSize +
                                 disk::kFirstEntry + disk::header::kCreated;
    return std::array<std::uint8_t, 4>{header[0], header[1], header[2], header[3]};
  };
  if (volumes.front()->volume.image.dos33) return {};
  std::vector<std::string> others;
  for (const SplitVolume* volume : volumes) {
    if (created(volume) != created(volumes.front())) others.push_back(volume->volume.argument);
  }
  if (others.empty()) return {};
  const bool one = others.size() == 1;
  constexpr std::size_t kNamedMost = 3;
  if (others.size() > kNamedMost) {
    others = {others.front(), std::to_string(others.size() - 1) + " more"};
  }
  return {{label, words_of(*volumes.front()).set + ": " + listed(others) + (one ? " was" : " were") +
                      " written at another time than " + volumes.front()->volume.argument + ": " +
                      (one ? "it is no volume" : "they are no volumes") + " of this set; give the volumes of one run"}};
}

// What is wrong with one folder's sheets across the volumes, or empty: a
// set on two volumes (volumes of two sets), sets not in the order of the
// volumes' numbers (volumes renamed), or sets missing between SET.A and the
// last (a volume not given).
std::string folder_problem(const Volumes& volumes, const FolderSets& folder) {
  const Words words = words_of(*volumes.front());
  const std::string whose = folder.folder.empty() ? "" : " of its folder " + disk::printable_name(folder.folder.substr(1));
  const auto argument = [&volumes](std::size_t v) { return volumes[v]->volume.argument; };
  const auto are = [](const std::vector<std::size_t>& sets) { return sets.size() == 1 ? " is" : " are"; };
  std::map<std::size_t, std::size_t> volume_of;  // set -> the first volume holding it
  std::vector<std::size_t> twice;
  std::vector<std::string> where;
  for (std::size_t v = 0; v < folder.held.size(); ++v) {
    for (const std::size_t set : folder.held[v]) {
      const auto [at, first] = volume_of.emplace(set, v);
      if (first) continue;
      if (twice.empty()) where = {argument(at->second), argument(v)};
      twice.push_back(set);
    }
  }
  if (!twice.empty()) {
    std::sort(twice.begin(), twice.end());
    return listed_runs(twice, disk::sheet_name) + whose + are(twice) + " on more than one " + words.volume + " (" +
           listed(where) + "): they are not " + words.volume + "s of one set";
  }
  std::optional<std::size_t> last;  // the volume holding the highest set so far
  for (std::size_t v = 0; v < folder.held.size(); ++v) {
    if (folder.held[v].empty()) continue;
    if (last && folder.held[v].front() < folder.held[*last].back()) {
      return argument(v) + " holds " + disk::sheet_name(folder.held[v].front()) + whose + ", which comes before " +
             disk::sheet_name(folder.held[*last].back()) + " on " + argument(*last) + ": the " + words.volume +
             "s are not numbered in the order of their sets; give them under the names pelnor-disk gave them";
    }
    last = v;
  }
  std::vector<std::size_t> missing;
  for (std::size_t set = 0; set < volume_of.rbegin()->first; ++set) {
    if (volume_of.count(set) == 0) missing.push_back(set);
  }
  if (missing.empty()) return {};
  return listed_runs(missing, disk::sheet_name) + whose + are(missing) + " missing, on a " + words.volume +
         " not given; give every " + words.volume + " of the set";
}

std::vector<SourceFailure> set_problems(const Volumes& volumes, const std::vector<const ImageVolume*>& images,
                                        const std::string& label) {
  std::vector<SourceFailure> failures;
  for (const FolderSets& folder : sets_on_volumes(images)) {
    const std::string problem = folder_problem(volumes, folder);
    if (!problem.empty()) failures.push_back({label, words_of(*volumes.front()).set + ": " + problem});
  }
  return failures;
}

std::string label_of(const Volumes& volumes) {
  const std::string& first = volumes.front()->volume.argument;
  return volumes.size() == 1 ? first : first + " to " + volumes.back()->volume.argument;
}

// "split set of 17 ProDOS volumes /BIG.1 to /BIG.17", "split set of 3 DOS 3.3 disks".
std::string what_of(const Volumes& volumes) {
  if (volumes.size() == 1) return image_what(volumes.front()->volume);
  const std::string count = std::to_string(volumes.size());
  if (volumes.front()->volume.image.dos33) return "split set of " + count + " DOS 3.3 disks";
  const auto name = [](const SplitVolume* volume) {
    return "/" + disk::printable_name(volume->volume.image.catalog.volume_name);
  };
  return "split set of " + count + " ProDOS volumes " + name(volumes.front()) + " to " + name(volumes.back());
}

// `unusable`: the SOURCEs named as volumes of this set that could not be
// read (damaged, unreadable), each said already.
TakenSource read_split_set(Volumes volumes, const std::vector<std::string>& unusable) {
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const SplitVolume* a, const SplitVolume* b) { return a->name.number < b->name.number; });
  TakenSource taken{label_of(volumes), {SourceKind::disk_image, {}}, volumes.size()};
  if (!unusable.empty()) {
    taken.read.outcome.failures.push_back({taken.label, words_of(*volumes.front()).set + ": not read, as " +
                                                            listed(unusable) + (unusable.size() == 1 ? " is" : " are") +
                                                            " not usable"});
    return taken;
  }
  std::vector<const ImageVolume*> images;
  for (const SplitVolume* volume : volumes) images.push_back(&volume->volume);
  std::vector<SourceFailure> failures = number_problems(volumes, taken.label);
  const bool twice = std::adjacent_find(volumes.begin(), volumes.end(), [](const SplitVolume* a, const SplitVolume* b) {
                       return a->name.number == b->name.number;
                     }) != volumes.end();
  if (!twice) {
    for (std::vector<SourceFailure> more : {date_problems(volumes, taken.label), set_problems(volumes, images, taken.label)}) {
      failures.insert(failures.end(), more.begin(), more.end());
    }
  }
  if (!failures.empty()) {
    taken.read.outcome.failures = std::move(failures);
    return taken;
  }
  taken.read.outcome = read_image_volumes(images, what_of(volumes));
  return taken;
}

}  // namespace

std::vector<TakenSource> join_split_sets(const std::vector<std::string>& arguments, std::vector<ReadSource> reads) {
  std::map<SetKey, Volumes> sets;
  std::map<std::string, std::vector<std::string>> unusable;  // set name -> its volumes that could not be read
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const ReadSource& read = reads[i];
    if (read.outcome.split_volume) sets[key_of(*read.outcome.split_volume)].push_back(read.outcome.split_volume.get());
    const std::optional<SplitName> name = split_name_of(arguments[i]);
    if (!read.outcome.failures.empty() && read.kind == SourceKind::disk_image && name) {
      unusable[name->set_name].push_back(arguments[i]);
    }
  }
  std::vector<TakenSource> taken;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::shared_ptr<const SplitVolume> volume = reads[i].outcome.split_volume;
    if (!volume) {
      taken.push_back({arguments[i], std::move(reads[i]), 1});
      continue;
    }
    const Volumes& members = sets[key_of(*volume)];
    if (members.front() == volume.get()) taken.push_back(read_split_set(members, unusable[volume->name.set_name]));
  }
  return taken;
}

}  // namespace pelnor::make
