/*
 * Puts ".n" before the extension when at least one stem character still fits under `longest`, or
 * else after the whole name, cutting the name so the result stays within the limit.
 */
#include "fs/name_number.hpp"

#include <algorithm>

namespace pelnor::disk {

std::string with_number(std::string_view stem, std::string_view extension, unsigned n, std::size_t longest) {
  std::string ending(1, '.');  // appended, not "." + ...: g++ 12 -O2 warns falsely on that form
  ending += std::to_string(n);
  // The strict < keeps one stem character: with longest 15, ".2" and ".RAG" leave 9 stem
  // characters.
  if (!extension.empty() && ending.size() + extension.size() < longest) {
    std::string name(stem.substr(0, longest - ending.size() - extension.size()));
    return name += ending + std::string(extension);
  }
  std::string whole(stem);
  whole += extension;
  whole.resize(std::min(whole.size(), longest - ending.size()));
  return whole += ending;
}

}  // namespace pelnor::disk
