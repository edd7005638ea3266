#include "constants.hpp"
#include "examples/figures.hpp"

namespace ExamplesDraw {

using Draw::fromPolar;
using Draw::Pt;

Drawing<> inCircle(std::int64_t n, double r, Drawing<> d) {
  std::vector<Drawing<>> copies;
  for (std::int64_t i = 0; i < n; ++i) {
    const double q = static_cast<double>(i) / static_cast<double>(n);
    const double u = q * 2.0;
    const double a = u * kPi;
    copies.push_back(Draw::translate(fromPolar(r, a), d));
  }
  return drawAll(std::move(copies));
}

Drawing<> descent(double r, std::int64_t n, Drawing<> d) {
  std::vector<Drawing<>> copies;
  for (std::int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double s = 1.0 - t;
    const double v = t * 6.0;
    const Point p = fromPolar(s * r, v * kPi);
    const double w = t * 3.0;
    const double turn = w * 360.0;
    copies.push_back(
        then(Draw::translate(p, Draw::scale(s, Draw::rotate(Pt(0.0, 0.0), turn, d))),
             Draw::nextColour));
  }
  return drawAll(std::move(copies));
}

}  // namespace ExamplesDraw
