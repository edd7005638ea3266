/*
 * Checks the example pictures by taking their markup trees apart again. One parameterised suite
 * compares each picture in its table with the expected start tags, polygon and group counts and
 * outer fills; the tests for single pictures then look at chosen coordinates, transforms and
 * colours. The shapes come from walk(), which lists polygons in document order, so an index into
 * its result is also a position in the drawing. Most expected fills come from stepColour(), which
 * ties a shape's colour to a step number.
 */
#include "examples/pictures.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "test_support.hpp"

namespace {

using namespace ExamplesDraw;
using namespace ExamplesDraw::testing;

std::string text(const Draw::MarkupTree& m) {
  return platform::markup::toString(m);
}

struct PictureCase {
  // Also becomes the suffix of the test name, so gtest needs it unique and free of spaces and
  // punctuation.
  const char* name;
  const Draw::MarkupTree& (*picture)();
  const char* start;  // the svg and centring group start tags
  std::size_t polygons;
  int groups;  // without the centring group
  std::string firstFill;
  std::string lastFill;
};

// Test names and failure messages show the case by its name.
void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, SizeCountsAndColours) {
  const auto& c = GetParam();
  const std::string t = text(c.picture());
  EXPECT_EQ(t.substr(0, std::string(c.start).size()), c.start);
  EXPECT_EQ(t.substr(t.size() - 10), "</g></svg>");
  const Walk w = walk(c.picture());
  // Must stop the test on a mismatch: front() and back() below need at least one shape, and the
  // counts in the table are all above zero.
  ASSERT_EQ(w.shapes.size(), c.polygons);
  // walk() counts the centring group too, while the table leaves it out.
  EXPECT_EQ(w.groups - 1, c.groups);
  EXPECT_EQ(w.shapes.front().fill, c.firstFill);
  EXPECT_EQ(w.shapes.back().fill, c.lastFill);
}

TEST_P(Picture, BuiltOnceAndTheSameTreeEachTime) {
  const auto& c = GetParam();
  // Equal addresses mean both calls hand out the same object, not two equal trees.
  EXPECT_EQ(&c.picture(), &c.picture());
  EXPECT_EQ(text(c.picture()), text(c.picture()));
}

const char* const kSquare =
    "<svg width=\"1000\" height=\"1000\"><g transform=\"translate(500 500)\">";

// The last fills follow from the counts. In ex1 shape 2186 is the last: 7 * 2186 = 15302, which is
// 198 modulo 256. The group counts do too: ex5 has three groups for each of 35 stars, ex6 three
// for each of 37 copies of 243 triangles.
INSTANTIATE_TEST_SUITE_P(
    All, Picture,
    ::testing::Values(
        PictureCase{"ex1", ex1, kSquare, 2187, 0, stepColour(0), rgb(198, 42, 102)},
        PictureCase{"ex2", ex2, kSquare, 2401, 0, stepColour(1), rgb(167, 113, 183)},
        PictureCase{"ex4", ex4,
                    "<svg width=\"1000\" height=\"600\"><g transform=\"translate(500 300)\">", 13,
                    12, rgb(0, 0, 255), rgb(255, 255, 0)},
        PictureCase{"ex5", ex5,
                    "<svg width=\"500\" height=\"500\"><g transform=\"translate(250 250)\">", 35,
                    105, rgb(0, 0, 0), rgb(238, 66, 14)},
        PictureCase{"ex6", ex6, kSquare, 8991, 111, rgb(0, 0, 0), rgb(154, 118, 250)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Ex1, EveryTriangleStepsTheColour) {
  const auto shapes = walk(ex1()).shapes;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    ASSERT_EQ(shapes[k].fill, stepColour(static_cast<int>(k))) << k;
    ASSERT_TRUE(shapes[k].transforms.size() == 1) << k;
  }
}

TEST(Ex4, BackgroundThenTwelveStars) {
  const auto shapes = walk(ex4()).shapes;
  EXPECT_EQ(shapes[0].points, "-500,-300 500,-300 500,300 -500,300");
  // The offset found must equal the length of the start tags, which puts the background directly
  // inside the centring group, ahead of the stars.
  EXPECT_EQ(text(ex4()).find("<polygon points=\"-500,-300 500,-300 500,300 -500,300\" "
                             "stroke-width=\"1\" stroke=\"rgb(0,0,255)\" fill=\"rgb(0,0,255)\" />"),
            std::string("<svg width=\"1000\" height=\"600\"><g transform=\"translate(500 300)\">")
                .size());
  for (std::size_t i = 1; i < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i].points, "0,-30 18,24 -29,-9 29,-9 -18,24");
    EXPECT_EQ(shapes[i].fill, rgb(255, 255, 0));
    EXPECT_EQ(shapes[i].transforms.size(), 2u);
  }
  EXPECT_EQ(shapes[1].transforms[1], "translate(200.0 0.0)");
  // The fourth star is a quarter turn on from the first. Its x is the rounding residue of 200 *
  // cos(pi / 2), so an exact 0.0 would fail here.
  EXPECT_EQ(shapes[4].transforms[1], "translate(1.2246467991473532e-14 200.0)");
}

TEST(Ex5, SpiralOfStars) {
  const auto shapes = walk(ex5()).shapes;
  EXPECT_EQ(shapes[0].transforms,
            (std::vector<std::string>{"translate(250 250)", "translate(200.0 0.0)",
                                      "scale(1.0 1.0)", "rotate(0.0,0.0,0.0)"}));
  EXPECT_EQ(shapes[7].transforms[3], "rotate(216.00000000000003,0.0,0.0)");
  for (int i = 0; i < 35; ++i) EXPECT_EQ(shapes[i].fill, stepColour(i)) << i;
  // Index 2 is the scale. Below 0.1 numbers are written with an exponent, and the blank after
  // "e-2" ties the match to the first factor.
  for (int i = 32; i < 35; ++i) EXPECT_NE(shapes[i].transforms[2].find("e-2 "), std::string::npos);
}

TEST(Ex6, SpiralOfTriangles) {
  const auto shapes = walk(ex6()).shapes;
  // Shapes lie copy after copy, 243 triangles each, so copy(1, 0) is shape 243.
  const auto copy = [&](int i, int j) -> const Shape& { return shapes[i * 243 + j]; };
  EXPECT_EQ(copy(0, 242).fill, rgb(158, 18, 190));
  EXPECT_EQ(copy(1, 0).fill, rgb(7, 17, 23));
  EXPECT_EQ(copy(1, 0).transforms[2], "scale(0.972972972972973 0.972972972972973)");
  EXPECT_EQ(copy(1, 0).transforms[3], "rotate(29.18918918918919,0.0,0.0)");
  EXPECT_EQ(copy(36, 0).fill, rgb(252, 100, 60));
  // This is 1/37 with the rounding error of its computation, so a different but mathematically
  // equal formula may break the match.
  EXPECT_EQ(copy(36, 0).transforms[2], "scale(2.7027027027026973e-2 2.7027027027026973e-2)");
  EXPECT_EQ(copy(36, 0).transforms[3], "rotate(1050.8108108108108,0.0,0.0)");
  for (int i = 0; i < 37; ++i) {
    for (int j = 0; j < 243; ++j) {
      ASSERT_EQ(copy(i, j).points, copy(0, j).points);
      // Copy i starts i steps from black. The last triangle is at step 36 + 242 = 278, whose red
      // is 1946 modulo 256 = 154, as in the table.
      ASSERT_EQ(copy(i, j).fill, stepColour(i + j)) << i << " " << j;
    }
  }
}

TEST(Pictures, CachedTextIsTheTreeText) {
  for (auto* picture : {ex1, ex2, ex4, ex5, ex6}) {
    const Draw::MarkupTree& p = picture();
    // The picture is a node around the svg element; writing the wrapper and writing its content
    // must give the same text.
    EXPECT_EQ(text(p), text(structure::children(p)));
    EXPECT_EQ(structure::name(structure::children(p)), "svg");
  }
}

}  // namespace
