/*
 * Implements the point operations that need the maths library or build text; both show overloads
 * write through appendPoint, so a point reads the same alone and in a list.
 */
#include "draw/point.hpp"

#include <cmath>

#include "draw/number_text.hpp"

namespace Draw {

namespace {

double signumOf(double c) {
  if (c > 0.0) return 1.0;
  if (c < 0.0) return -1.0;
  return c;  // both zeros and NaN stay as they are
}

void appendPoint(std::string& out, Point p) {
  out.push_back('(');
  appendDouble(out, p.ptx);
  out.append(", ");
  appendDouble(out, p.pty);
  out.push_back(')');
}

}  // namespace

Point abs(Point p) { return Pt(std::fabs(p.ptx), std::fabs(p.pty)); }

Point signum(Point p) { return Pt(signumOf(p.ptx), signumOf(p.pty)); }

// The angle is not reduced, and rounding stays visible: a quarter turn gives x =
// 6.123233995736766e-17 for r = 1, not 0.
Point fromPolar(double r, double a) { return Pt(r * std::cos(a), r * std::sin(a)); }

std::string show(Point p) {
  std::string s;
  appendPoint(s, p);
  return s;
}

std::string show(const std::vector<Point>& ps) {
  std::string s = "[";
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i != 0) s.push_back(',');
    appendPoint(s, ps[i]);
  }
  s.push_back(']');
  return s;
}

}  // namespace Draw
