#include <cmath>

#include "eager_figures.hpp"
#include "examples/figures.hpp"

namespace ExamplesDraw {

using Draw::Pt;
using Draw::pt;

namespace {

// The fractals are composed on their first run: the whole tree of steps becomes one
// drawing value, kept for later runs, so a fractal that runs once per copy (a spiral of
// them) is composed only once.

// One level of the Sierpinski triangle: below `depth`, the three corner thirds in the
// order top, lower left, lower right; the middle third is left empty.
Drawing<> triangleStep(Point c1, Point c2, Point c3, std::int64_t n, std::int64_t depth) {
  if (n >= depth) return eager::drawTriangle(c1, c2, c3);
  const Point m12 = midway(c1, c2);
  const Point m23 = midway(c2, c3);
  const Point m13 = midway(c3, c1);
  return then(
      then(triangleStep(c1, m12, m13, n + 1, depth), triangleStep(m12, c2, m23, n + 1, depth)),
      triangleStep(m13, m23, c3, n + 1, depth));
}

// One level of the hexaflake: below `depth`, the six outer sub-hexagons counter-clockwise
// from the left, then the centre one.
Drawing<> hexagonStep(Point q, double s, std::int64_t n, std::int64_t depth) {
  if (n >= depth) return eager::drawHex(q, s);
  const double s1 = s / 3.0;
  const double h1 = (std::sqrt(3.0) / 2.0) * s1;
  const double k = 4.0 / 3.0;
  std::vector<Point> positions{
      q,
      q + pt({s1, 2.0 * h1}),
      q + pt({s, 2.0 * h1}),
      q + pt({k * s, 0.0}),
      q + pt({s, -(2.0 * h1)}),
      q + pt({s1, -(2.0 * h1)}),
      q + pt({2.0 * s1, 0.0}),
  };
  std::vector<Drawing<>> subHexagons;
  subHexagons.reserve(positions.size());
  for (const Point x : positions) subHexagons.push_back(hexagonStep(x, s1, n + 1, depth));
  return drawAll(std::move(subHexagons));
}

}  // namespace

Drawing<> spTri(double a, std::int64_t depth) {
  return Draw::deferred([a, depth] {
    const double h = (a * std::sqrt(3.0)) / 4.0;
    const Point p1 = Pt(0.0, -h);
    const Point p2 = Pt(-(a / 2.0), h);
    const Point p3 = Pt(a / 2.0, h);
    return triangleStep(p1, p2, p3, 0, depth);
  });
}

Drawing<> spHex(Point p, double s, std::int64_t depth) {
  return Draw::deferred([p, s, depth] { return hexagonStep(p, s, 0, depth); });
}

}  // namespace ExamplesDraw
