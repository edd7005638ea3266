#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Draw {

// A point, or a vector, of the drawing plane; y grows downwards. Every double is a valid
// coordinate: nothing is checked or normalised.
struct Point {
  double ptx;
  double pty;
};

constexpr Point Pt(double x, double y) { return Point{x, y}; }
constexpr double ptx(Point p) { return p.ptx; }
constexpr double pty(Point p) { return p.pty; }

constexpr Point operator+(Point p, Point q) { return Pt(p.ptx + q.ptx, p.pty + q.pty); }
constexpr Point negate(Point p) { return Pt(-p.ptx, -p.pty); }
constexpr Point operator-(Point p) { return negate(p); }
// p + (-q): the same as subtracting coordinate by coordinate in IEEE arithmetic.
constexpr Point operator-(Point p, Point q) { return p + negate(q); }
Point abs(Point p);
Point signum(Point p);
constexpr Point fromInteger(std::int64_t n) { return Pt(static_cast<double>(n), 0.0); }

// IEEE comparison of x first, then y: 0.0 equals -0.0, NaN equals nothing.
constexpr bool operator==(Point p, Point q) { return p.ptx == q.ptx && p.pty == q.pty; }
constexpr bool operator!=(Point p, Point q) { return !(p == q); }

constexpr Point pt(std::pair<double, double> xy) { return Pt(xy.first, xy.second); }
// (r cos a, r sin a), with a in radians turning clockwise on the picture.
Point fromPolar(double r, double a);
constexpr Point smult(double k, Point p) { return Pt(k * p.ptx, k * p.pty); }

// "(x, y)" with the numbers as showDouble writes them.
std::string show(Point p);
// "[(x, y),(x, y)]"
std::string show(const std::vector<Point>& ps);

}  // namespace Draw
