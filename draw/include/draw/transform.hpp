#pragma once

#include <string>

#include "draw/drawing.hpp"
#include "draw/point.hpp"

namespace Draw {

// Each draws its sub-drawing into a `g` element of its own whose transform tells the
// viewer how to place it. The sub-drawing starts from the current colour, its colour
// changes end with the group, and whatever it yields is dropped.

// "rotate(a,x,y)": a in degrees, about the centre.
Drawing<> rotate(Point centre, double angle, Drawing<> d);
// "scale(k k)"
Drawing<> scale(double factor, Drawing<> d);
// "translate(x y)"
Drawing<> translate(Point offset, Drawing<> d);

template <class T>
Drawing<> rotate(Point centre, double angle, Drawing<T> d) {
  return rotate(centre, angle, discardResult(std::move(d)));
}
template <class T>
Drawing<> scale(double factor, Drawing<T> d) {
  return scale(factor, discardResult(std::move(d)));
}
template <class T>
Drawing<> translate(Point offset, Drawing<T> d) {
  return translate(offset, discardResult(std::move(d)));
}

}  // namespace Draw
