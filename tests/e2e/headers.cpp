/*
 * Turns the text of an HTTP response head into a Head, looks up its fields, and checks dates
 * strictly. parseHead splits lines without judging them, so malformed input shows later as a
 * status() of 0 or a field with an empty value. The date check works alone on the text of one
 * field and accepts it only when layout, ranges and calendar day all agree.
 */
#include "headers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

namespace e2e {

namespace {

// The casts matter: tolower is undefined for negative values, which bytes above 127 have where
// char is signed.
bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses exactly `width` digits.
std::optional<int> digits(std::string_view s, std::size_t width) {
  if (s.size() != width) return std::nullopt;
  // Callers ask for at most 4 digits, so this cannot overflow.
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int Head::status() const {
  const auto sp = statusLine.find(' ');
  if (sp == std::string::npos) return 0;
  // "HTTP/2 200" gives "200" here; a rest shorter than three characters fails the width check and
  // ends as 0.
  const std::string_view rest = std::string_view(statusLine).substr(sp + 1, 3);
  return digits(rest, 3).value_or(0);
}

std::optional<std::string> Head::field(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    // The first match wins when a field is repeated.
    if (equalNoCase(n, name)) return v;
  }
  return std::nullopt;
}

std::size_t Head::count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(
      fields.begin(), fields.end(), [&](const auto& f) { return equalNoCase(f.first, name); }));
}

Head parseHead(std::string_view text) {
  // Skip to the last head: every earlier one is ended by a blank line followed by more text.
  for (auto end = text.find("\r\n\r\n"); end != std::string_view::npos && end + 4 < text.size();
       end = text.find("\r\n\r\n")) {
    // Whatever follows a blank line is taken for another head, so the text must not include a
    // body.
    text.remove_prefix(end + 4);
  }
  Head head;
  bool first = true;
  while (!text.empty()) {
    const auto eol = text.find("\r\n");
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 2);
    if (line.empty()) break;
    if (first) {
      head.statusLine = std::string(line);
      first = false;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      // A line with no colon is kept whole as a name rather than dropped.
      head.fields.emplace_back(std::string(line), "");
    } else {
      head.fields.emplace_back(std::string(line.substr(0, colon)),
                               std::string(trim(line.substr(colon + 1))));
    }
  }
  return head;
}

std::optional<long long> parseImfFixdate(std::string_view d) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": every part has a fixed width and place.
  static constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The size test comes first because it keeps every index and substr below within the text.
  if (d.size() != 29 || d.substr(3, 2) != ", " || d[7] != ' ' || d[11] != ' ' || d[16] != ' ' ||
      d[19] != ':' || d[22] != ':' || d.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto day = std::find(kDays.begin(), kDays.end(), d.substr(0, 3));
  const auto month = std::find(kMonths.begin(), kMonths.end(), d.substr(8, 3));
  const auto mday = digits(d.substr(5, 2), 2);
  const auto year = digits(d.substr(12, 4), 4);
  const auto hour = digits(d.substr(17, 2), 2);
  const auto minute = digits(d.substr(20, 2), 2);
  const auto second = digits(d.substr(23, 2), 2);
  if (day == kDays.end() || month == kMonths.end() || !mday || !year || !hour || !minute ||
      !second || *mday < 1 || *mday > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so Nov 1994 becomes 94 and 10.
  tm.tm_year = *year - 1900;
  tm.tm_mon = static_cast<int>(month - kMonths.begin());
  tm.tm_mday = *mday;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  const std::time_t t = ::timegm(&tm);
  // timegm normalises 31 Feb into March; a real date comes back unchanged, weekday included.
  std::tm check{};
  ::gmtime_r(&t, &check);
  // 31 Feb 1994 comes back as 3 Mar and fails on the day. 6 Nov 1994 was a Sunday, tm_wday 0, so
  // "Mon" with that date gives 1 and fails too; kDays must therefore start with Sunday.
  if (check.tm_mday != *mday || check.tm_mon != tm.tm_mon ||
      check.tm_wday != static_cast<int>(day - kDays.begin())) {
    return std::nullopt;
  }
  return static_cast<long long>(t);
}

}  // namespace e2e
