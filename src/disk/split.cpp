#include "disk/split.hpp"

#include <span>

#include "fs/prodos/block_count.hpp"

namespace pelnor::disk {

namespace {

std::string numbered_name(const std::string& name, std::size_t k) {
  std::string ending(1, '.');
  ending += std::to_string(k);
  return name.substr(0, kNameMax - ending.size()) + ending;
}

class Packer {
 public:
  Packer(std::uint32_t total, std::string name, ProdosDate created)
      : total_(total), name_(std::move(name)), created_(created) {}

  // Places `files` (or, given none, just the directory) into directory
  // `dir`, all of them onto one volume.
  bool place(const PlannedDirectory& dir, std::span<const PlannedFile> files) {
    if (!fits(dir, files) && (empty() || (open_new(), !fits(dir, files)))) return false;
    PlannedDirectory& target = directory_for(dir);
    target.files.insert(target.files.end(), files.begin(), files.end());
    used_ += cost_;
    return true;
  }

  std::vector<VolumePlan> take() { return std::move(volumes_); }
  std::uint32_t room() const { return empty_volume_room(total_); }

 private:
  bool empty() const { return volumes_.empty() || volumes_.back().directories.empty(); }

  void open_new() {
    VolumePlan plan;
    plan.name = numbered_name(name_, volumes_.size() + 1);
    plan.created = created_;
    plan.total_blocks = total_;
    volumes_.push_back(std::move(plan));
    used_ = system_blocks(total_);
  }

  PlannedDirectory* current(const PlannedDirectory& dir) {
    if (volumes_.empty() || volumes_.back().directories.empty()) return nullptr;
    PlannedDirectory& last = volumes_.back().directories.back();
    return last.name == dir.name ? &last : nullptr;
  }

  // Sets cost_ to what placing the files here would take.
  bool fits(const PlannedDirectory& dir, std::span<const PlannedFile> files) {
    if (volumes_.empty()) open_new();
    const PlannedDirectory* here = current(dir);
    const std::size_t count = here == nullptr ? 0 : here->files.size();
    const std::size_t after = count + files.size();
    cost_ = directory_blocks(after) - (here == nullptr ? 0 : directory_blocks(count));
    for (const PlannedFile& file : files) cost_ += file_blocks(file.bytes->size());
    if (here == nullptr && volumes_.back().directories.size() >= kVolumeDirEntries) return false;
    return used_ + cost_ <= total_;
  }

  PlannedDirectory& directory_for(const PlannedDirectory& dir) {
    if (PlannedDirectory* here = current(dir)) return *here;
    volumes_.back().directories.push_back({dir.name, dir.created, {}});
    return volumes_.back().directories.back();
  }

  std::uint32_t total_;
  std::string name_;
  ProdosDate created_;
  std::vector<VolumePlan> volumes_;
  std::uint32_t used_ = 0;
  std::uint32_t cost_ = 0;
};

}  // namespace

std::uint32_t empty_volume_room(std::uint32_t total) { return total - system_blocks(total) - 1; }

SplitResult split_volumes(const std::vector<PlannedDirectory>& directories, std::uint32_t total,
                          const std::string& name, ProdosDate created) {
  SplitResult result;
  Packer packer(total, name, created);
  for (const PlannedDirectory& dir : directories) {
    if (dir.files.empty() && !packer.place(dir, {})) return result;
    const std::span<const PlannedFile> files(dir.files);
    for (std::size_t first = 0, end = 0; first < files.size(); first = end) {
      end = first + 1;
      while (files[first].group != kNoGroup && end < files.size() && files[end].group == files[first].group) ++end;
      const std::span<const PlannedFile> group = files.subspan(first, end - first);
      if (packer.place(dir, group)) continue;
      std::uint32_t blocks = 0;
      for (const PlannedFile& file : group) blocks += file_blocks(file.bytes->size());
      result.error = dir.name + "/" + group.front().name +
                     (group.size() == 1 ? std::string() : " and its set's " + std::to_string(group.size() - 1) + " other files") +
                     (group.size() == 1 ? " needs " : " need ") + std::to_string(blocks) +
                     " blocks, an empty volume has room for " + std::to_string(packer.room());
      result.refused_blocks = blocks;
      return result;
    }
  }
  result.volumes = packer.take();
  return result;
}

}  // namespace pelnor::disk
