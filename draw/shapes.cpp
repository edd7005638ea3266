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

std::string widthValue(std::int64_t w) { return showInt(w); }

Drawing<> addGraphic(MarkupTree fragment) {
  return Drawing<>([fragment = std::move(fragment)](Env e) {
    const std::int64_t width = e.strkWdth();
    const Colour colour = e.colour();
    return std::pair{Unit{}, Env(width, colour, std::move(e).graphics() + fragment)};
  });
}

Drawing<> addShape(ShapeElement element) {
  const Drawing<MarkupTree> styled([element = std::move(element)](Env e) {
    std::vector<Attribute> attributes;
    attributes.reserve(element.attributes.size() + 3);
    attributes = element.attributes;
    std::string colour = rgbValue(e.colour());
    attributes.push_back({"stroke-width", widthValue(e.strkWdth())});
    attributes.push_back({"stroke", colour});
    attributes.push_back({"fill", std::move(colour)});
    return std::pair{MarkupTree::element(element.name, std::move(attributes)), std::move(e)};
  });
  return chain(styled, [](MarkupTree shape) { return addGraphic(std::move(shape)); });
}

}  // namespace internal

Drawing<> polygon(std::vector<Point> points) {
  return Drawing<>([points = std::move(points)](Env e) {
    std::string text;
    text.reserve(points.size() * 10);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i != 0) text.push_back(' ');
      internal::appendCoord(text, points[i].ptx);
      text.push_back(',');
      internal::appendCoord(text, points[i].pty);
    }
    return internal::addShape({"polygon", {{"points", std::move(text)}}}).run(std::move(e));
  });
}

Drawing<> line(Point p1, Point p2) {
  return Drawing<>([p1, p2](Env e) {
    using internal::coordValue;
    return internal::addShape({"line",
                               {{"x1", coordValue(p1.ptx)},
                                {"y1", coordValue(p1.pty)},
                                {"x2", coordValue(p2.ptx)},
                                {"y2", coordValue(p2.pty)}}})
        .run(std::move(e));
  });
}

Drawing<> rect(Point p1, Point p2) {
  const double x1 = p1.ptx;
  const double y1 = p1.pty;
  const double x2 = p2.ptx;
  const double y2 = p2.pty;
  return polygon({Pt(x1, y1), Pt(x2, y1), Pt(x2, y2), Pt(x1, y2)});
}

}  // namespace Draw
