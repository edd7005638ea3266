/*
 * Checks the Sierpinski triangle and the hexaflake: shape counts, drawing order, colours and
 * rounded corners. Order matters because each leaf steps the colour, so a swapped branch would
 * change the fills as well as the points.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "examples/figures.hpp"
#include "test_support.hpp"

namespace {

using namespace ExamplesDraw;
using namespace ExamplesDraw::testing;
using Draw::Pt;

TEST(SpTri, DepthZeroAndBelowDrawTheStartTriangle) {
  // Recursion starts at level 0 and stops once the level reaches the depth, so zero and negative
  // depths draw one triangle. Side 1000 puts the corners at y = ±433.01.
  for (std::int64_t depth : {0, -1, -100}) {
    const auto shapes = shapesOf(spTri(1000.0, depth));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].points, "0,-433 -500,433 500,433");
  }
}

TEST(SpTri, DepthOneOrderAndColours) {
  const auto d = spTri(1000.0, 1);
  const auto shapes = shapesOf(d);
  ASSERT_EQ(shapes.size(), 3u);
  // The top third comes first: it keeps the apex and takes the midpoints of the two sides that
  // meet there.
  EXPECT_EQ(shapes[0].points, "0,-433 -250,0 250,0");
  EXPECT_EQ(shapes[1].points, "-250,0 -500,433 0,433");
  EXPECT_EQ(shapes[2].points, "250,0 0,433 500,433");
  EXPECT_EQ(shapes[0].fill, stepColour(0));
  EXPECT_EQ(shapes[1].fill, stepColour(1));
  EXPECT_EQ(shapes[2].fill, stepColour(2));
  EXPECT_EQ(Draw::runForEnv(d, Draw::initEnv).colour(), (Draw::Colour{21, 51, 69}));
}

TEST(SpTri, CountsAndHalvesToEven) {
  // Each level triples the count: 3^5 is 243 and 3^7 is 2187.
  EXPECT_EQ(shapesOf(spTri(200.0, 5)).size(), 243u);
  const auto shapes = shapesOf(spTri(1000.0, 7));
  ASSERT_EQ(shapes.size(), 2187u);
  // Corners at x = ±62.5, ±187.5, ±312.5, ±437.5 go to the even neighbour.
  std::set<int> xs;
  // Reads the x,y pairs back from the text until the stream runs out. Corner x values are 3.90625
  // apart at this depth, so no other corner can round to the values that must be absent.
  for (const auto& s : shapes) {
    std::istringstream in(s.points);
    int x = 0;
    int y = 0;
    char comma = 0;
    while (in >> x >> comma >> y) xs.insert(x);
  }
  for (int x : {62, 188, 312, 438, -62, -188, -312, -438}) EXPECT_TRUE(xs.count(x)) << x;
  for (int x : {63, 187, 313, 437, -63, -187, -313, -437}) EXPECT_FALSE(xs.count(x)) << x;
  // The first leaf holds the apex and the last one ends with the lower right corner.
  EXPECT_EQ(shapes.front().points.substr(0, 7), "0,-433 ");
  EXPECT_EQ(shapes.back().points.substr(shapes.back().points.size() - 7), "500,433");
}

TEST(SpTri, NegativeSideMirrorsThroughTheOrigin) {
  EXPECT_EQ(shapesOf(spTri(-1000.0, 0))[0].points, "0,433 500,-433 -500,-433");
}

TEST(SpHex, DepthOnePositionsInOrder) {
  const auto d = spHex(Pt(-500.0, 0.0), 500.0, 1);
  const auto shapes = shapesOf(d);
  ASSERT_EQ(shapes.size(), 7u);
  // Leftmost vertices (-500, 0), (-333.33…, Y), (0, Y), (166.66…, 0), (0, -Y),
  // (-333.33…, -Y), (-166.66…, 0) with Y = 288.675…, side 166.66…
  const char* expected[] = {
      "-500,0 -417,144 -250,144 -167,0 -250,-144 -417,-144",
      "-333,289 -250,433 -83,433 0,289 -83,144 -250,144",
      "0,289 83,433 250,433 333,289 250,144 83,144",
      "167,0 250,144 417,144 500,0 417,-144 250,-144",
      "0,-289 83,-144 250,-144 333,-289 250,-433 83,-433",
      "-333,-289 -250,-144 -83,-144 0,-289 -83,-433 -250,-433",
      "-167,0 -83,144 83,144 167,0 83,-144 -83,-144",
  };
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(shapes[i].points, expected[i]) << i;
    // The hexagon steps the colour before it draws, so shape 0 already has step 1.
    EXPECT_EQ(shapes[i].fill, stepColour(static_cast<int>(i) + 1)) << i;
  }
}

TEST(SpHex, Counts) {
  // Each level replaces a hexagon with seven, and 7^4 is 2401.
  EXPECT_EQ(shapesOf(spHex(Pt(-500.0, 0.0), 500.0, 4)).size(), 2401u);
  for (std::int64_t depth : {0, -3}) {
    const auto shapes = shapesOf(spHex(Pt(1, 2), 3.0, depth));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].points, shapesOf(drawHex(Pt(1, 2), 3.0))[0].points);
  }
}

}  // namespace
