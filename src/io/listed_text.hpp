// Lists in the programs' messages, in one form everywhere: "A", "A and B",
// "A, B and C"; and ascending numbers with three or more in a row as one
// range ("SET.A to SET.D and SET.F", "graphics 1-9, 12 and 14").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelnor {

inline std::string listed(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

// `name` gives each number's words; `to` joins a range's ends (" to ", "-").
template <typename Name>
std::string listed_runs(const std::vector<std::size_t>& numbers, Name name, const char* to = " to ") {
  std::vector<std::string> parts;
  for (std::size_t first = 0, end = 0; first < numbers.size(); first = end) {
    end = first + 1;
    while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1) ++end;
    if (end - first >= 3) {
      parts.push_back(name(numbers[first]) + to + name(numbers[end - 1]));
      continue;
    }
    for (std::size_t i = first; i < end; ++i) parts.push_back(name(numbers[i]));
  }
  return listed(parts);
}

}  // namespace pelnor
