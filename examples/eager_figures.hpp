#pragma once

#include "examples/figures.hpp"

// The basic figures composed at once, for a composition that is itself running its first
// run (a fractal's): the public builders defer exactly these, and a deferred figure at
// every leaf would only add a once-flag to each.
namespace ExamplesDraw::eager {

Drawing<> drawHex(Point p, double s);
Drawing<> drawTriangle(Point a, Point b, Point c);

}  // namespace ExamplesDraw::eager
