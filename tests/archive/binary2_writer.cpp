#include "binary2_writer.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <queue>

namespace pelnor::testing {

namespace {

constexpr int kEnd = 256;

// $90 runs: a byte repeated 3 to 255 times is the byte, $90, the count; a
// $90 itself is $90 0.
std::vector<int> runs_of(const Binary2Bytes& bytes) {
  std::vector<int> out;
  const auto put = [&out](std::uint8_t byte) {
    out.push_back(byte);
    if (byte == 0x90) out.push_back(0);
  };
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = 1;
    while (i + run < bytes.size() && run < 255 && bytes[i + run] == bytes[i]) ++run;
    put(bytes[i]);
    if (run >= 3) {
      out.push_back(0x90);
      out.push_back(static_cast<int>(run));
      i += run;
    } else {
      ++i;
    }
  }
  out.push_back(kEnd);
  return out;
}

struct Tree {
  std::vector<std::array<int, 2>> nodes;  // root first; a leaf as -(symbol + 1)
  std::map<int, std::vector<int>> codes;  // symbol -> bits from the root
};

Tree huffman(const std::vector<int>& symbols) {
  std::map<int, std::size_t> counts;
  for (const int s : symbols) ++counts[s];
  // Built bottom up as items: a leaf is -(s + 1), an inner node its index in `built`.
  std::vector<std::array<int, 2>> built;
  using Item = std::pair<std::size_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  for (const auto& [s, n] : counts) queue.push({n, -(s + 1)});
  if (queue.size() == 1) queue.push({0, -(kEnd + 1)});
  while (queue.size() > 1) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    built.push_back({a.second, b.second});
    queue.push({a.first + b.first, static_cast<int>(built.size() - 1)});
  }
  // Renumbered root first (the reader starts at node 0).
  Tree tree;
  std::map<int, int> number;
  std::vector<int> order{static_cast<int>(built.size() - 1)};
  for (std::size_t i = 0; i < order.size(); ++i) {
    number[order[i]] = static_cast<int>(i);
    for (const int child : built[static_cast<std::size_t>(order[i])])
      if (child >= 0) order.push_back(child);
  }
  tree.nodes.resize(order.size());
  std::vector<std::pair<int, std::vector<int>>> walk{{0, {}}};
  while (!walk.empty()) {
    auto [node, bits] = walk.back();
    walk.pop_back();
    for (int side = 0; side < 2; ++side) {
      const int child = built[static_cast<std::size_t>(order[static_cast<std::size_t>(node)])][side];
      std::vector<int> path = bits;
      path.push_back(side);
      if (child < 0) {
        tree.nodes[static_cast<std::size_t>(node)][side] = child;
        tree.codes[-(child + 1)] = path;
      } else {
        tree.nodes[static_cast<std::size_t>(node)][side] = number[child];
        walk.push_back({number[child], path});
      }
    }
  }
  return tree;
}

void put16(Binary2Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Binary2Bytes squeeze(const Binary2Bytes& bytes, const std::string& name) {
  const std::vector<int> symbols = runs_of(bytes);
  const Tree tree = huffman(symbols);
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum = (sum + byte) & 0xFFFF;
  Binary2Bytes out(4 + name.size() + 1, 0);  // the signature, the checksum, the name and its end
  out[0] = 0x76;
  out[1] = 0xFF;
  out[2] = static_cast<std::uint8_t>(sum);
  out[3] = static_cast<std::uint8_t>(sum >> 8);
  std::copy(name.begin(), name.end(), out.begin() + 4);
  put16(out, static_cast<unsigned>(tree.nodes.size()));
  for (const auto& node : tree.nodes)
    for (const int child : node) put16(out, static_cast<unsigned>(child) & 0xFFFF);
  std::size_t bit = 0;
  for (const int s : symbols) {
    for (const int b : tree.codes.at(s)) {
      if (bit % 8 == 0) out.push_back(0);
      out.back() = static_cast<std::uint8_t>(out.back() | (b << (bit % 8)));
      ++bit;
    }
  }
  return out;
}

Binary2Bytes write_binary2(const std::vector<Binary2File>& files) {
  Binary2Bytes out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Binary2File& file = files[i];
    const std::string name = file.squeezed ? file.name + ".QQ" : file.name;
    Binary2Bytes data = file.packed;
    if (data.empty() && !file.directory) data = file.squeezed ? squeeze(file.bytes, name) : file.bytes;
    Binary2Bytes head(128, 0);
    head[0] = 0x0A;
    head[1] = 0x47;
    head[2] = 0x4C;
    head[3] = 0xE3;
    head[4] = file.directory ? 0x0F : file.file_type;
    head[5] = static_cast<std::uint8_t>(file.aux_type);
    head[6] = static_cast<std::uint8_t>(file.aux_type >> 8);
    head[7] = file.directory ? 0x0D : 0x01;
    const std::size_t blocks = (data.size() + 511) / 512;
    head[8] = static_cast<std::uint8_t>(blocks);
    head[9] = static_cast<std::uint8_t>(blocks >> 8);
    head[18] = 0x02;
    head[20] = static_cast<std::uint8_t>(data.size());
    head[21] = static_cast<std::uint8_t>(data.size() >> 8);
    head[22] = static_cast<std::uint8_t>(data.size() >> 16);
    head[23] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), head.begin() + 24);
    if (file.squeezed) head[125] = 0x80;
    head[126] = 1;  // the version
    head[127] = static_cast<std::uint8_t>(files.size() - 1 - i);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 127) / 128 * 128, 0);
  }
  return out;
}

}  // namespace pelnor::testing
