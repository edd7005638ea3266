/*
 * Checks the number texts in two ways. A table fixes the exact text of chosen doubles, and a loop
 * over generated doubles checks properties that hold for any finite value: exact read-back and the
 * right layout. Integers are checked at zero, with a sign and at both 64-bit limits.
 */
#include "draw/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

using Draw::showDouble;
using Draw::showInt;

TEST(ShowDouble, LaysOutShortestDigits) {
  struct Case {
    double x;
    const char* text;
  };
  // Neighbours on both sides of each layout switch are here: 9999999.0 stays plain while 1.0e7
  // does not, and 0.1 stays plain while the double just below it becomes "9.999999999999999e-2".
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {45.0, "45.0"},
      {0.5, "0.5"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {1234567.0, "1234567.0"},
      {9999999.0, "9999999.0"},
      {1.0e7, "1.0e7"},
      {12345678.0, "1.2345678e7"},
      {0.1, "0.1"},
      {0.09999999999999999, "9.999999999999999e-2"},
      {0.01, "1.0e-2"},
      {0.05, "5.0e-2"},
      {2.857142857142858e-2, "2.857142857142858e-2"},
      {2.7027027027026973e-2, "2.7027027027026973e-2"},
      {1.2246467991473532e-14, "1.2246467991473532e-14"},
      {6.123233995736766e-17, "6.123233995736766e-17"},
      {216.00000000000003, "216.00000000000003"},
      {30.857142857142858, "30.857142857142858"},
      {0.9714285714285714, "0.9714285714285714"},
      {-200.0, "-200.0"},
      {1e21, "1.0e21"},
      {1.5e300, "1.5e300"},
      {5e-324, "5.0e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(showDouble(c.x), c.text) << c.text;
}

// Every finite double must read back exactly, in the layout its magnitude asks for.
TEST(ShowDouble, RandomDoublesRoundTripThroughStrtod) {
  // The fixed seed makes the engine give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937_64 rng(20261227);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns cover every exponent; a uniform range covers the plain layout.
    const double x = i % 2 == 0 ? std::bit_cast<double>(rng())
                                : std::uniform_real_distribution<double>(-2e7, 2e7)(rng);
    // Random bits can form an infinity or a NaN, which have no point or digits to check; the table
    // covers them.
    if (!std::isfinite(x)) continue;
    const std::string s = showDouble(x);
    char* end = nullptr;
    const double back = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so reaching the terminator shows that the
    // whole text was one number.
    ASSERT_EQ(*end, '\0') << s;
    // Comparing bits also catches a lost sign on zero, which == would accept.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << s;
    const double a = std::fabs(x);
    const bool plain = x == 0.0 || (a >= 0.1 && a < 1e7);
    ASSERT_EQ(s.find('e') == std::string::npos, plain) << s;
    const std::size_t dot = s.find('.');
    ASSERT_NE(dot, std::string::npos) << s;
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(s[dot - 1])) &&
                std::isdigit(static_cast<unsigned char>(s[dot + 1])))
        << s;
    if (!plain) {
      // A value outside the plain range is not zero, so x < 0 alone tells whether a "-" shifts the
      // point from index 1 to 2.
      ASSERT_EQ(dot, x < 0 ? 2u : 1u) << s;
    }
  }
}

TEST(ShowInt, WritesPlainDecimal) {
  EXPECT_EQ(showInt(0), "0");
  EXPECT_EQ(showInt(1000), "1000");
  EXPECT_EQ(showInt(-7), "-7");
  // INT64_MIN has no positive counterpart in 64 bits, so it would break a conversion that negates
  // first.
  EXPECT_EQ(showInt(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(showInt(INT64_MAX), "9223372036854775807");
}

}  // namespace
