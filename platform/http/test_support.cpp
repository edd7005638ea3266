/*
 * Builds expected answers and checks received ones, without any state kept between calls. chunked
 * frames a text as a server would send it in one piece, withoutDate masks the one field that
 * changes from run to run, patternText makes repeatable bulk data, and isImfFixdate checks the
 * form of a date.
 */
#include "test_support.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform::http::testing {

std::string chunked(std::string_view text) {
  char size[32];
  // The size is in hex: 12 bytes give "c".
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  return text.empty() ? std::string("0\r\n\r\n")
                      : std::string(size) + std::string(text) + "\r\n0\r\n\r\n";
}

std::string withoutDate(const std::string& response) {
  const std::size_t head = response.find("\r\n\r\n");
  const std::size_t at = response.find("\r\nDate: ");
  if (at == std::string::npos || at >= head) return response;
  // Put together rather than replaced in place, which GCC 12 warns of falsely (-Wrestrict).
  std::string out = response.substr(0, at + 8);
  // The 8 characters kept are the line end, "Date" and ": "; copying resumes at the line end after
  // the value.
  out += '*';
  out.append(response, response.find("\r\n", at + 8));
  return out;
}

std::string patternText(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t x = 12345;
  for (auto& c : text) {
    x = x * 1103515245u + 12345u;
    // Uses the upper bits, because the low bits of such a generator repeat after a few steps.
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return text;
}

bool isImfFixdate(std::string_view date) {
  // In the shape, '9' stands for a digit and '-' for a day or month name; the rest is literal.
  constexpr std::string_view kShape = "---, 99 --- 9999 99:99:99 GMT";
  static constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu",
                                                            "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (date.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(date[i])) != 0;
    // A '-' lets any character pass here; the names are checked below.
    if (kShape[i] == '9' ? !digit : kShape[i] != '-' && kShape[i] != date[i]) return false;
  }
  const auto named = [](const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The day name takes positions 0 to 2 and the month name 8 to 10.
  return named(kDays, date.substr(0, 3)) && named(kMonths, date.substr(8, 3));
}

}  // namespace platform::http::testing
