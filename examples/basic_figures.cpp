/*
 * Builds the star, hexagon and triangle, with the midpoint helper for points. The public hexagon
 * and triangle defer to the eager versions below, which compose their polygon at once; the star
 * computes its points in its own deferred action.
 */
#include <cmath>
#include <numbers>

#include "eager_figures.hpp"
#include "examples/figures.hpp"

namespace ExamplesDraw {

using Draw::fromPolar;
using Draw::nextColour;
using Draw::polygon;
using Draw::pt;
using Draw::smult;
using std::numbers::pi;

Point midway(Point a, Point b) {
  return smult(0.5, a + b);
}

// The figures hold their arguments and compute their points on the first run, once: a
// figure inside a copy pattern runs once per copy.

Drawing<> drawStar(Point centre, double radius) {
  return Draw::deferred([centre, radius] {
    const double u = (2.0 * pi) / 5.0;
    const double halfPi = pi / 2.0;
    std::vector<Point> points;
    points.reserve(5);
    for (double i = 0.0; i <= 4.0; i += 1.0) {
      // Each point lies two fifths of a turn after the last, which makes the outline cross itself.
      // Taking off a quarter turn puts point 0 at negative y: radius 30 about the origin gives
      // 0,-30 and then 18,24.
      const double t = 2.0 * i;
      const double v = t * u;
      const double a = v - halfPi;
      points.push_back(centre + fromPolar(radius, a));
    }
    return polygon(std::move(points));
  });
}

Drawing<> drawHex(Point p, double s) {
  return Draw::deferred([p, s] { return eager::drawHex(p, s); });
}

Drawing<> drawTriangle(Point a, Point b, Point c) {
  return Draw::deferred([a, b, c] { return eager::drawTriangle(a, b, c); });
}

namespace eager {

Drawing<> drawHex(Point p, double s) {
  // Half the hexagon's height, about 0.866 for side 1.
  const double h = (std::sqrt(3.0) / 2.0) * s;
  const double threeHalves = 3.0 / 2.0;
  return then(nextColour, polygon({
                              p,
                              p + pt({s / 2.0, h}),
                              p + pt({threeHalves * s, h}),
                              p + pt({2.0 * s, 0.0}),
                              p + pt({threeHalves * s, -h}),
                              p + pt({s / 2.0, -h}),
                          }));
}

Drawing<> drawTriangle(Point a, Point b, Point c) {
  return then(polygon({a, b, c}), nextColour);
}

}  // namespace eager

}  // namespace ExamplesDraw
