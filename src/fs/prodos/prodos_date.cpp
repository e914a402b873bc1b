/*
 * Packs a UTC time point into the two ProDOS words and unpacks them into text, and gets time
 * points from a digit string or a host file's modification time. encode_date and format_date share
 * one bit layout: encode_date packs year, month and day into `date` and hour and minute into
 * `time`, and format_date splits the same fields back out. parse_epoch and host_modification_time
 * both give whole seconds that encode_date can take.
 */
#include "fs/prodos/prodos_date.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pelnor::disk {

namespace {

// The hundred years the 7-bit year can tell apart; the year check in encode_date uses these
// bounds.
constexpr int kFirstYear = 1940;
constexpr int kLastYear = 2039;

}  // namespace

ProdosDate encode_date(Seconds when) {
  // The range is checked on the time itself: a calendar year holds only
  // 16 bits, and a year tens of thousands ahead would wrap into range.
  using std::chrono::sys_days;
  using std::chrono::year;
  // Outside [1940-01-01, 2040-01-01) both words stay zero, which format_date shows as "<no date>".
  if (when < sys_days{year{kFirstYear} / 1 / 1} || when >= sys_days{year{kLastYear + 1} / 1 / 1}) return {};
  const auto day = std::chrono::floor<std::chrono::days>(when);
  const std::chrono::year_month_day ymd{day};
  const int year_number = static_cast<int>(ymd.year());
  // Time since midnight; seconds are dropped, since the time word holds only hour and minute.
  const std::chrono::hh_mm_ss clock{when - day};
  const int short_year = year_number % 100;  // 1940-1999 -> 40-99, 2000-2039 -> 0-39
  ProdosDate out;
  // 2026-01-31 gives 26 << 9 | 1 << 5 | 31 = 13312 + 32 + 31 = 0x343F.
  out.date = static_cast<std::uint16_t>(short_year << 9 | static_cast<unsigned>(ymd.month()) << 5 |
                                        static_cast<unsigned>(ymd.day()));
  // 14:05 gives 14 << 8 | 5 = 0x0E05.
  out.time = static_cast<std::uint16_t>(clock.hours().count() << 8 | clock.minutes().count());
  return out;
}

std::string format_date(ProdosDate date) {
  if (date.date == 0 && date.time == 0) return "<no date>";
  const int short_year = date.date >> 9;
  const int month = (date.date >> 5) & 0x0F;
  const int day = date.date & 0x1F;
  const int hour = date.time >> 8;
  const int minute = date.time & 0xFF;
  char text[40];
  // The year is not checked: every 7-bit value maps to some year below. Day 0, month 0 or 13, hour
  // 24 or minute 60 fall back to the raw hex words.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) {
    std::snprintf(text, sizeof text, "$%04X/$%04X", date.date, date.time);
  } else {
    const int year = short_year < 40 ? 2000 + short_year : 1900 + short_year;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  }
  return text;
}

std::optional<Seconds> parse_epoch(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Checking before the multiply keeps value under about 10^13, far from overflowing long long;
    // a sign, space or any other non-digit rejects the whole text.
    if (*p < '0' || *p > '9' || value > 1'000'000'000'000LL) return std::nullopt;
    value = value * 10 + (*p - '0');
  }
  return Seconds{std::chrono::seconds{value}};
}

std::optional<Seconds> host_modification_time(const std::filesystem::path& path) {
  std::error_code error;
  const auto file_time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto system_time = std::chrono::system_clock::now() +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               file_time - std::filesystem::file_time_type::clock::now());
  return std::chrono::floor<std::chrono::seconds>(system_time);
}

}  // namespace pelnor::disk
