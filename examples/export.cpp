/*
 * Writes the five pictures one after another, each to its own SVG file.
 */
#include "examples/export.hpp"

#include "examples/pictures.hpp"

namespace ExamplesDraw {

void main() {
  Draw::draw("ex1.svg", ex1());
  Draw::draw("ex2.svg", ex2());
  Draw::draw("ex4.svg", ex4());
  Draw::draw("ex5.svg", ex5());
  Draw::draw("ex6.svg", ex6());
}

}  // namespace ExamplesDraw
