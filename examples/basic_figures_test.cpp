/*
 * Checks the vertices and colour steps of the basic figures. Points are compared as drawn text,
 * after rounding to whole numbers, so the expected strings also fix the vertex order and the
 * rounding.
 */
#include <gtest/gtest.h>

#include "examples/figures.hpp"
#include "test_support.hpp"

namespace {

using namespace ExamplesDraw;
using namespace ExamplesDraw::testing;
using Draw::Pt;

TEST(Midway, IsHalfTheSum) {
  const auto m = midway(Pt(1, 2), Pt(4, -7));
  EXPECT_EQ(m.ptx, 2.5);
  EXPECT_EQ(m.pty, -2.5);
}

TEST(DrawStar, Points) {
  struct Case {
    Draw::Point centre;
    double radius;
    const char* points;
  };
  // A zero radius still gives five points, all at the centre, and a negative one mirrors the star
  // through the centre.
  const Case cases[] = {
      {Pt(0, 0), 30.0, "0,-30 18,24 -29,-9 29,-9 -18,24"},
      {Pt(0, 0), 20.0, "0,-20 12,16 -19,-6 19,-6 -12,16"},
      // cos(-pi/2) is 6.1e-17, not zero: 0.5 plus a little rounds up, not to even.
      {Pt(0.5, 0), 30.0, "1,-30 18,24 -28,-9 29,-9 -17,24"},
      {Pt(3, 4), 0.0, "3,4 3,4 3,4 3,4 3,4"},
      {Pt(0, 0), -30.0, "0,30 -18,-24 29,9 -29,9 18,-24"},
  };
  for (const Case& c : cases) {
    const auto shapes = shapesOf(drawStar(c.centre, c.radius));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].points, c.points) << c.radius;
  }
}

TEST(DrawHex, Vertices) {
  // The unrounded x values 0.5 and 1.5 become 0 and 2, as halves go to the even neighbour; the
  // height 0.866 becomes 1.
  EXPECT_EQ(shapesOf(drawHex(Pt(0, 0), 1.0))[0].points, "0,0 0,1 2,1 2,0 2,-1 0,-1");
  EXPECT_EQ(shapesOf(drawHex(Pt(-500.0, 0.0), 500.0))[0].points,
            "-500,0 -250,433 250,433 500,0 250,-433 -250,-433");
  EXPECT_EQ(shapesOf(drawHex(Pt(2, 3), 0.0))[0].points, "2,3 2,3 2,3 2,3 2,3 2,3");
}

TEST(BasicFigures, ColourSteps) {
  struct Case {
    const char* name;
    Draw::Drawing<> d;
    // One expected fill per shape, in drawing order; the next field is the colour left when the
    // whole drawing ends.
    std::vector<std::string> drawnIn;
    Draw::Colour after;
  };
  // One step from black gives 7, 17, 23. The hexagon steps before it draws and so is already in
  // that colour, while the triangle draws in black and steps afterwards.
  const Case cases[] = {
      {"hexagon", drawHex(Pt(0, 0), 1.0), {stepColour(1)}, {7, 17, 23}},
      {"triangle", drawTriangle(Pt(0, 0), Pt(1, 1), Pt(2, 2)), {stepColour(0)}, {7, 17, 23}},
      {"star", drawStar(Pt(0, 0), 1.0), {stepColour(0)}, {0, 0, 0}},
      {"two hexagons", then(drawHex(Pt(0, 0), 1.0), drawHex(Pt(0, 0), 0.0)),
       {stepColour(1), stepColour(2)}, {14, 34, 46}},
  };
  for (const Case& c : cases) {
    const auto shapes = shapesOf(c.d);
    ASSERT_EQ(shapes.size(), c.drawnIn.size()) << c.name;
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].fill, c.drawnIn[i]) << c.name;
    EXPECT_EQ(Draw::runForEnv(c.d, Draw::initEnv).colour(), c.after) << c.name;
  }
}

TEST(DrawTriangle, DegenerateCornersStillMakeOnePolygon) {
  const auto shapes = shapesOf(drawTriangle(Pt(1, 1), Pt(1, 1), Pt(1, 1)));
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].points, "1,1 1,1 1,1");
}

}  // namespace
