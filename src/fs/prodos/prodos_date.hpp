// ProDOS dates: a date word year << 9 | month << 5 | day and a time word
// hour << 8 | minute. The 7-bit year counts 40-99 as 1940-1999 and 0-39 as
// 2000-2039; a time outside those hundred years is stored as no date (both
// words zero). Times are taken as UTC so that an image does not depend on
// the zone of the machine that made it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelnor::disk {

struct ProdosDate {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  bool operator==(const ProdosDate&) const = default;
};

using Seconds = std::chrono::sys_seconds;

ProdosDate encode_date(Seconds when);

// "2026-01-31 14:05", or "<no date>" for zero words; a word that cannot be
// a date (month 13, hour 25) is shown as the raw words.
std::string format_date(ProdosDate date);

// SOURCE_DATE_EPOCH's value: a whole number of seconds since 1970.
std::optional<Seconds> parse_epoch(const char* text);

// A host file's modification time; std::filesystem's clock is not the system
// clock everywhere, so the difference is carried over through "now".
std::optional<Seconds> host_modification_time(const std::filesystem::path& path);

}  // namespace pelnor::disk
