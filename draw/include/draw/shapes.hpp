#pragma once

#include <vector>

#include "draw/drawing.hpp"
#include "draw/point.hpp"

namespace Draw {

// Each appends one element, styled with the stroke width and colour current when it runs;
// coordinates are written rounded to integers, halves to the even neighbour.

// A `polygon` through the points in order (the first is not repeated at the end).
Drawing<> polygon(std::vector<Point> points);
// A `line` from p1 to p2.
Drawing<> line(Point p1, Point p2);
// The polygon (x1, y1), (x2, y1), (x2, y2), (x1, y2) of two opposite corners.
Drawing<> rect(Point p1, Point p2);

}  // namespace Draw
