// Any 8 bytes as a double: its text must read back to the same bits, be as short as the
// shortest round-trip decimal, and follow the layout the pictures rely on (plain between
// 0.1 and 10^7, one leading digit and an exponent elsewhere).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "draw/number_text.hpp"

namespace {

// Prints the bits of the double as well, since the text beside them may be the very thing that is
// wrong.
[[noreturn]] void fail(double x, const std::string& text, const char* why) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  std::fprintf(stderr, "showDouble(0x%016llx) = \"%s\": %s\n",
               static_cast<unsigned long long>(bits), text.c_str(), why);
  std::abort();
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digitsIn(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  return n;
}

// The significant digits of a decimal text, without sign, point, exponent or the zeros
// that only pad it.
std::string significantDigits(std::string_view s) {
  std::string digits;
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    if (isDigit(c)) digits.push_back(c);
  }
  // For "1.50e-3" the digits collected are "150", which become "15". A zero has no digit to keep
  // and returns early, so the search for the last non-zero digit below does find one.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Needs a finite x; the caller deals with NaN and the infinities first. 1234.5 passes as four
// digits, a point and one digit; 0.05 has to look like "5.0e-2".
void checkLayout(double x, const std::string& text) {
  std::string_view s = text;
  // signbit() rather than x < 0, so that negative zero must show its sign too.
  if (std::signbit(x)) {
    if (s.empty() || s.front() != '-') fail(x, text, "negative without a leading '-'");
    s.remove_prefix(1);
  }
  const double a = std::fabs(x);
  const std::size_t whole = digitsIn(s);
  if (whole == 0 || whole >= s.size() || s[whole] != '.') fail(x, text, "no digit before '.'");
  const std::string_view rest = s.substr(whole + 1);
  const std::size_t fraction = digitsIn(rest);
  if (fraction == 0) fail(x, text, "no digit after '.'");
  // Zero counts as plain because it has no non-zero leading digit to put before an exponent. The
  // upper bound is exclusive: 10^7 itself takes the exponent form.
  const bool plain = a == 0 || (a >= 0.1 && a < 1e7);
  if (plain) {
    if (fraction != rest.size()) fail(x, text, "plain number with more after its digits");
    if (whole > 1 && s.front() == '0') fail(x, text, "leading zero");
    return;
  }
  if (whole != 1 || s.front() == '0') fail(x, text, "not one non-zero leading digit");
  std::string_view exponent = rest.substr(fraction);
  if (exponent.size() < 2 || exponent.front() != 'e') fail(x, text, "no exponent");
  exponent.remove_prefix(1);
  // Only a minus is accepted; a "+" would fail the digit test that follows.
  if (exponent.front() == '-') exponent.remove_prefix(1);
  if (exponent.empty() || digitsIn(exponent) != exponent.size()) fail(x, text, "bad exponent");
  if (exponent.size() > 1 && exponent.front() == '0') fail(x, text, "exponent with leading zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Shorter inputs cannot fill a double, and bytes after the first eight are ignored.
  if (size < sizeof(double)) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  const std::string text = Draw::showDouble(x);

  // The "<" already in the string shows that appendDouble() adds to the end and keeps what was
  // there.
  std::string appended = "<";
  Draw::appendDouble(appended, x);
  if (appended != "<" + text) fail(x, text, "appendDouble differs from showDouble");

  if (std::isnan(x)) {
    if (text != "NaN") fail(x, text, "NaN not written as NaN");
    return 0;
  }
  if (std::isinf(x)) {
    if (text != (x > 0 ? "Infinity" : "-Infinity")) fail(x, text, "bad infinity");
    return 0;
  }
  checkLayout(x, text);

  char* end = nullptr;
  const double back = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) fail(x, text, "strtod stopped early");
  // Compares bits because 0.0 == -0.0 would hide a lost sign.
  if (std::memcmp(&back, &x, sizeof x) != 0) fail(x, text, "does not read back to the same bits");

  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
  // the conversion fits.
  char shortest[64];
  const auto r =
      std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::scientific);
  const std::string expected =
      significantDigits({shortest, static_cast<std::size_t>(r.ptr - shortest)});
  // Reducing both sides to digits removes layout differences: "1.0e-2" and the "1e-02" of to_chars
  // both become "1".
  if (significantDigits(text) != expected)
    fail(x, text, ("not the shortest digits " + expected).c_str());
  return 0;
}
