#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "examples/figures.hpp"

namespace ExamplesDraw {

using Draw::fromPolar;
using Draw::Pt;
using std::numbers::pi;

namespace {

// The copies are made one by one as a run reaches them, so a pattern of any count holds
// only its arguments and runs in the memory of what it draws.
// 0, 1, ... n - 1 (none when n <= 0), without storing them.
struct Indices {
  std::int64_t n;
  std::size_t size() const { return static_cast<std::size_t>(std::max<std::int64_t>(n, 0)); }
  std::int64_t operator[](std::size_t i) const { return static_cast<std::int64_t>(i); }
};

}  // namespace

Drawing<> inCircle(std::int64_t n, double r, Drawing<> d) {
  return Draw::drawEach(Indices{n}, [n, r, d = std::move(d)](std::int64_t i) {
    const double q = static_cast<double>(i) / static_cast<double>(n);
    const double u = q * 2.0;
    const double a = u * pi;
    return Draw::translate(fromPolar(r, a), d);
  });
}

Drawing<> descent(double r, std::int64_t n, Drawing<> d) {
  return Draw::drawEach(Indices{n}, [r, n, d = std::move(d)](std::int64_t i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double s = 1.0 - t;
    const double v = t * 6.0;
    const Point p = fromPolar(s * r, v * pi);
    const double w = t * 3.0;
    const double turn = w * 360.0;
    return then(Draw::translate(p, Draw::scale(s, Draw::rotate(Pt(0.0, 0.0), turn, d))),
                Draw::nextColour);
  });
}

}  // namespace ExamplesDraw
