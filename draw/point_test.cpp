/*
 * Checks the text, arithmetic, equality and polar conversion of points. Most arithmetic results go
 * through expectSame, which compares bits, because == would hide a wrong sign on zero. Equality
 * itself is tested separately with ==, where the two zeros must match and NaN must not.
 */
#include "draw/point.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace Draw;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Compares bit patterns, so that -0.0 and 0.0 differ.
void expectSame(Point got, Point want) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.ptx), std::bit_cast<std::uint64_t>(want.ptx))
      << show(got) << " vs " << show(want);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.pty), std::bit_cast<std::uint64_t>(want.pty))
      << show(got) << " vs " << show(want);
}

TEST(Point, Text) {
  EXPECT_EQ(show(Pt(1.0, -2.5)), "(1.0, -2.5)");
  EXPECT_EQ(show(Pt(0.05, 1.0e7)), "(5.0e-2, 1.0e7)");
  EXPECT_EQ(show(negate(Pt(0.0, 1.0))), "(-0.0, -1.0)");
  EXPECT_EQ(show(std::vector<Point>{Pt(1.0, 2.0), Pt(3.0, 4.0)}), "[(1.0, 2.0),(3.0, 4.0)]");
  EXPECT_EQ(show(std::vector<Point>{}), "[]");
}

TEST(Point, ArithmeticKeepsSignsOfZero) {
  // Subtraction adds the negated point, and 1.5 + (-1.5) rounds to +0.0, so both coordinates must
  // be positive zeros.
  expectSame(Pt(1.5, 2.0) - Pt(1.5, 2.0), Pt(0.0, 0.0));
  expectSame(negate(Pt(0.0, 1.0)), Pt(-0.0, -1.0));
  expectSame(-Pt(-0.0, 3.0), Pt(0.0, -3.0));
  expectSame(Draw::abs(Pt(-0.0, -2.0)), Pt(0.0, 2.0));
  expectSame(signum(Pt(-3.0, 0.0)), Pt(-1.0, 0.0));
  expectSame(signum(Pt(-0.0, 2.5)), Pt(-0.0, 1.0));
  expectSame(smult(0.5, Pt(3.0, -4.0)), Pt(1.5, -2.0));
  // The sign of a zero product follows the signs of its factors: 0.0 * -1.0 is -0.0.
  expectSame(smult(0.0, Pt(-1.0, 1.0)), Pt(-0.0, 0.0));
  expectSame(fromInteger(3), Pt(3.0, 0.0));
  expectSame(fromInteger(-2), Pt(-2.0, 0.0));
  // 2^63 - 1 needs 63 bits and a double holds 53, so the conversion rounds up to 2^63.
  expectSame(fromInteger(INT64_MAX), Pt(9223372036854775808.0, 0.0));
  expectSame(pt({1.5, 2.5}), Pt(1.5, 2.5));
  expectSame(Pt(1.0, 2.0) + Pt(0.25, -4.0), Pt(1.25, -2.0));
  // Uses isnan, so the test does not depend on which NaN bit pattern comes back.
  EXPECT_TRUE(std::isnan(signum(Pt(kNan, 1.0)).ptx));
}

TEST(Point, EqualityIsIeee) {
  EXPECT_TRUE(Pt(0.0, 0.0) == Pt(-0.0, 0.0));
  const Point n = Pt(kNan, 1.0);
  // One NaN coordinate makes a point unequal even to itself, although the y values match.
  EXPECT_FALSE(n == n);
  EXPECT_TRUE(n != n);
  EXPECT_FALSE(Pt(1.0, 2.0) == Pt(1.0, 3.0));
  EXPECT_TRUE(Pt(1.0, 2.0) != Pt(1.0, 3.0));
}

TEST(Point, FromPolarUsesLibmUnreduced) {
  expectSame(fromPolar(2.0, 0.0), Pt(2.0, 0.0));
  expectSame(fromPolar(1.0, 1.5707963267948966), Pt(6.123233995736766e-17, 1.0));
  // The radius multiplies each of libm's results, unchanged.
  const double a = 8.482300164692441;
  // This angle is more than one full turn, so reducing it before calling cos and sin could change
  // the last bits.
  expectSame(fromPolar(30.0, a), Pt(30.0 * std::cos(a), 30.0 * std::sin(a)));
}

}  // namespace
