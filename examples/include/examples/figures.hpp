#pragma once

#include <cstdint>

#include "draw/draw.hpp"

namespace ExamplesDraw {

using Draw::Drawing;
using Draw::Point;

// Every builder only makes the action, holding its arguments: a figure computes and
// composes its steps on the action's first run and keeps them for later runs, and a copy
// pattern makes each copy as the run reaches it.

// The midpoint of a and b: 0.5 × (a + b).
Point midway(Point a, Point b);
// A pentagram of the given radius about the centre, point 0 straight above it; the colour
// is left alone.
Drawing<> drawStar(Point centre, double radius);
// One colour step, then the regular hexagon of side s whose leftmost vertex is p.
Drawing<> drawHex(Point p, double s);
// The triangle a, b, c in the current colour, then one colour step.
Drawing<> drawTriangle(Point a, Point b, Point c);

// A Sierpinski triangle of side a, apex up, centred on the origin: 3^depth triangles.
Drawing<> spTri(double a, std::int64_t depth);
// A hexaflake whose outer hexagon has leftmost vertex p and side s: 7^depth hexagons.
Drawing<> spHex(Point p, double s, std::int64_t depth);

// n copies of d, each translated onto the circle of radius r, at equal angles from (r, 0).
Drawing<> inCircle(std::int64_t n, double r, Drawing<> d);
// n copies of d on an inward spiral from (r, 0), each smaller and turned further than the
// one before, with one colour step after each.
Drawing<> descent(double r, std::int64_t n, Drawing<> d);

}  // namespace ExamplesDraw
