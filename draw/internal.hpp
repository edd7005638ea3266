#pragma once

// Operations the library uses between its own parts; not offered to other modules.

#include <cstdint>
#include <string>
#include <vector>

#include "draw/drawing.hpp"

namespace Draw::internal {

// x modulo 256 with the sign of the divisor: always 0..255.
constexpr std::int64_t reduce(std::int64_t x) {
  const std::int64_t r = x % 256;
  return (x < 0 && r != 0) ? r + 256 : r;
}

constexpr Colour colourStep(Colour c) {
  return Colour{c.red + 7, c.green + 17, c.blue + 23};
}

// "rgb(r,g,b)"
std::string rgbValue(Colour c);

// The coordinate rounded to an integer, halves to the even neighbour, in plain decimal.
std::string coordValue(double x);
void appendCoord(std::string& out, double x);
// The integer in plain decimal.
std::string widthValue(std::int64_t w);

// Appends a fragment after everything drawn so far; keeps stroke width and colour.
Drawing<> addGraphic(MarkupTree fragment);

// A shape element that carries only its geometry attributes so far.
using ShapeElement = platform::markup::StartTag;

// Styles the element with the stroke width and colour current when it runs (stroke-width,
// stroke, fill) and appends it.
Drawing<> addShape(ShapeElement element);

// Draws d into a markup of its own, from the current stroke width and colour, and appends
// it as one `g` element with the given transform; colour changes inside end with it.
Drawing<> withTransform(std::string transform, Drawing<> d);

}  // namespace Draw::internal
