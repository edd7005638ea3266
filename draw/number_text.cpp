/*
 * Turns doubles and integers into text by appending to a string the caller owns; the two show
 * functions run the append ones on a fresh string. NaN, infinities and zeros are settled first,
 * then the decimal exponent picks the plain or the "e" layout.
 */
#include "draw/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace Draw {

void appendDouble(std::string& out, double x) {
  if (std::isnan(x)) {
    out.append("NaN");
    return;
  }
  // Tests the sign bit, since -0.0 < 0.0 is false. NaN has already returned, so it never gets a
  // "-".
  if (std::signbit(x)) out.push_back('-');
  if (std::isinf(x)) {
    out.append("Infinity");
    return;
  }
  if (x == 0.0) {
    out.append("0.0");
    return;
  }
  // The shortest round-trip digits come from to_chars in scientific form, "d.ddde±XX";
  // the layout is ours.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  // The shortest round-trip form of a double needs at most 17 digits.
  char digits[20];
  std::size_t n = 0;
  for (std::size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits[n++] = sci[i];
  }
  int exponent = 0;
  // from_chars reads a "-" but rejects a "+", so "e+07" is read from its "0" and "e-02" from its
  // "-".
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  const std::string_view d(digits, n);
  if (exponent >= -1 && exponent < 7) {
    if (exponent == -1) {
      out.append("0.").append(d);
      return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (n <= whole) {
      // 100.0 arrives as "1e+02": one digit, whole = 3, so two zeros are added to give "100.0".
      out.append(d).append(whole - n, '0').append(".0");
    } else {
      out.append(d.substr(0, whole)).push_back('.');
      out.append(d.substr(whole));
    }
    return;
  }
  out.push_back(d[0]);
  out.push_back('.');
  if (n > 1) {
    out.append(d.substr(1));
  } else {
    out.push_back('0');
  }
  out.push_back('e');
  appendInt(out, exponent);
}

std::string showDouble(double x) {
  std::string s;
  appendDouble(s, x);
  return s;
}

void appendInt(std::string& out, std::int64_t n) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

std::string showInt(std::int64_t n) {
  std::string s;
  appendInt(s, n);
  return s;
}

}  // namespace Draw
