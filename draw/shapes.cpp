#include "draw/shapes.hpp"

#include <cmath>
#include <cstdint>

#include "draw/number_text.hpp"
#include "internal.hpp"

namespace Draw {

namespace internal {

void appendCoord(std::string& out, double x) {
  // No drawing makes coordinates beyond the 64-bit range; saturate rather than overflow.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (!(std::fabs(x) < kLimit)) {
    appendInt(out, std::isnan(x) ? 0 : (x > 0 ? INT64_MAX : INT64_MIN));
    return;
  }
  const double n = std::trunc(x);
  const double r = x - n;  // exact, with the sign of x
  const double half = std::fabs(r);
  auto i = static_cast<std::int64_t>(n);
  const bool away = half > 0.5 || (half == 0.5 && i % 2 != 0);
  if (away) i += r > 0.0 ? 1 : -1;
  appendInt(out, i);
}

std::string coordValue(double x) {
  std::string s;
  appendCoord(s, x);
  return s;
}

std::string widthValue(std::int64_t w) {
  return showInt(w);
}

Drawing<> addGraphic(MarkupTree fragment) {
  return Drawing<>([fragment = std::move(fragment)](Env e) {
    MarkupTree drawn = std::move(e).graphics() + fragment;
    return std::pair{Unit{}, e.withGraphics(std::move(drawn))};
  });
}

Drawing<> addShape(ShapeElement element) {
  return Drawing<>([element = std::move(element)](Env e) {
    const std::string colour = rgbValue(e.colour());
    ShapeElement styled = element;
    styled.attribute("stroke-width", widthValue(e.strkWdth()))
        .attribute("stroke", colour)
        .attribute("fill", colour);
    MarkupTree drawn = std::move(e).graphics() + MarkupTree::element(std::move(styled));
    return std::pair{Unit{}, e.withGraphics(std::move(drawn))};
  });
}

}  // namespace internal

// The geometry of a shape is fixed when the shape is made, so its text is made then too,
// once; each run only adds the style of the Env it runs on.

Drawing<> polygon(std::vector<Point> points) {
  std::string text;
  text.reserve(points.size() * 10);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i != 0) text.push_back(' ');
    internal::appendCoord(text, points[i].ptx);
    text.push_back(',');
    internal::appendCoord(text, points[i].pty);
  }
  internal::ShapeElement element("polygon", text.size() + 96);
  element.attribute("points", text);
  return internal::addShape(std::move(element));
}

Drawing<> line(Point p1, Point p2) {
  using internal::coordValue;
  internal::ShapeElement element("line", 128);
  element.attribute("x1", coordValue(p1.ptx))
      .attribute("y1", coordValue(p1.pty))
      .attribute("x2", coordValue(p2.ptx))
      .attribute("y2", coordValue(p2.pty));
  return internal::addShape(std::move(element));
}

Drawing<> rect(Point p1, Point p2) {
  const double x1 = p1.ptx;
  const double y1 = p1.pty;
  const double x2 = p2.ptx;
  const double y2 = p2.pty;
  return polygon({Pt(x1, y1), Pt(x2, y1), Pt(x2, y2), Pt(x1, y2)});
}

}  // namespace Draw
