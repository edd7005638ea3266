#include "examples/pictures.hpp"

#include "examples/figures.hpp"

namespace ExamplesDraw {

using Draw::Pt;

Draw::MarkupTree renderEx1() { return Draw::render(500, 500, spTri(1000.0, 7)); }

Draw::MarkupTree renderEx2() { return Draw::render(500, 500, spHex(Pt(-500.0, 0.0), 500.0, 4)); }

Draw::MarkupTree renderEx4() {
  const Drawing<> background =
      then(Draw::setColour(0, 0, 255), Draw::rect(Pt(-500.0, -300.0), Pt(500.0, 300.0)));
  const Drawing<> stars =
      then(Draw::setColour(255, 255, 0), inCircle(12, 200.0, drawStar(Pt(0.0, 0.0), 30.0)));
  return Draw::render(500, 300, then(background, stars));
}

Draw::MarkupTree renderEx5() {
  return Draw::render(250, 250, descent(200.0, 35, drawStar(Pt(0.0, 0.0), 20.0)));
}

Draw::MarkupTree renderEx6() { return Draw::render(500, 500, descent(400.0, 37, spTri(200.0, 5))); }

namespace {

// A function-local static per picture: built by the first caller, waited for by any
// caller that comes during the build, never built at start-up.
template <Draw::MarkupTree (*Render)()>
const Draw::MarkupTree& once() {
  static const Draw::MarkupTree picture = Render().cached();
  return picture;
}

}  // namespace

const Draw::MarkupTree& ex1() { return once<renderEx1>(); }
const Draw::MarkupTree& ex2() { return once<renderEx2>(); }
const Draw::MarkupTree& ex4() { return once<renderEx4>(); }
const Draw::MarkupTree& ex5() { return once<renderEx5>(); }
const Draw::MarkupTree& ex6() { return once<renderEx6>(); }

}  // namespace ExamplesDraw
