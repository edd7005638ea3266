/*
 * Builds the HTTP date text at fixed offsets and keeps the last result per thread, to be rebuilt
 * when the second changes.
 */
#include "date.hpp"

#include <cstring>

namespace platform::http {
namespace {

// Needs v from 0 to 99; 7 becomes "07".
void put2(char* p, int v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

struct DateCache {
  std::time_t second = -1;
  char text[kHttpDateSize];
};

}  // namespace

void formatHttpDate(std::time_t t, char (&out)[kHttpDateSize]) {
  static constexpr char kDays[] = "SunMonTueWedThuFriSat";
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::tm tm{};
  gmtime_r(&t, &tm);
  char* p = out;
  // Names are three letters wide: tm_wday 0 picks "Sun", and in the month table tm_mon 10 starts
  // at 30, "Nov".
  std::memcpy(p, kDays + 3 * tm.tm_wday, 3);
  std::memcpy(p + 3, ", ", 2);
  put2(p + 5, tm.tm_mday);
  p[7] = ' ';
  std::memcpy(p + 8, kMonths + 3 * tm.tm_mon, 3);
  p[11] = ' ';
  const int year = tm.tm_year + 1900;
  put2(p + 12, year / 100 % 100);
  put2(p + 14, year % 100);
  p[16] = ' ';
  put2(p + 17, tm.tm_hour);
  p[19] = ':';
  put2(p + 20, tm.tm_min);
  p[22] = ':';
  put2(p + 23, tm.tm_sec);
  // Bytes 25 to 28 fill the array, leaving no terminating null, hence the explicit length in
  // currentHttpDate.
  std::memcpy(p + 25, " GMT", 4);
}

std::string_view currentHttpDate() {
  thread_local DateCache cache;
  const std::time_t now = std::time(nullptr);
  if (now != cache.second) {
    formatHttpDate(now, cache.text);
    cache.second = now;
  }
  return {cache.text, kHttpDateSize};
}

}  // namespace platform::http
