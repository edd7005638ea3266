/*
 * Checks shapes from the rounding of single coordinates up to complete elements. The expected
 * texts fix the attribute order, geometry first and then style, as well as the rounding. Later
 * tests run several drawings in sequence to show that style is read from the environment at each
 * run, not when the shape is made.
 */
#include "draw/shapes.hpp"

#include <gtest/gtest.h>

#include "draw/colour.hpp"
#include "internal.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::drawn;
using internal::coordValue;

TEST(CoordValue, RoundsHalvesToEven) {
  struct Case {
    double x;
    const char* text;
  };
  // Ties go to the even neighbour, so 62.5 gives 62 but 187.5 gives 188, while the smallest excess
  // over a half rounds away: 0.5000000000000001 gives 1. Results are integers, so -0.5 gives "0"
  // without a sign. 4503599627370495.5 lies just below 2^52, beyond which doubles have no
  // fractions.
  const Case cases[] = {
      {0.5, "0"},     {1.5, "2"},      {2.5, "2"},    {3.5, "4"},    {-0.5, "0"},
      {-1.5, "-2"},   {-2.5, "-2"},    {-3.5, "-4"},  {2.4999, "2"}, {-0.4, "0"},
      {-0.0, "0"},    {0.0, "0"},      {62.5, "62"},  {187.5, "188"}, {312.5, "312"},
      {437.5, "438"}, {-62.5, "-62"},  {0.5000000000000001, "1"},   {-433.0127018922193, "-433"},
      {2.5000000000000004, "3"},       {4503599627370495.5, "4503599627370496"},
      {1e18, "1000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(coordValue(c.x), c.text) << c.x;
}

TEST(WidthValue, PlainDecimal) {
  EXPECT_EQ(internal::widthValue(1), "1");
  EXPECT_EQ(internal::widthValue(-12), "-12");
}

TEST(Polygon, WritesRoundedPointsAndStyle) {
  const Env e(1, Colour{7, 17, 23}, {});
  EXPECT_EQ(drawn(polygon({Pt(0.5, 1.5), Pt(-2.5, 3.7), Pt(10.0, -0.4)}), e),
            "<polygon points=\"0,2 -2,4 10,0\" stroke-width=\"1\" stroke=\"rgb(7,17,23)\" "
            "fill=\"rgb(7,17,23)\" />");
}

TEST(Polygon, EmptyAndSinglePointLists) {
  // An empty list still appends an element, with an empty points attribute.
  EXPECT_EQ(drawn(polygon({})),
            "<polygon points=\"\" stroke-width=\"1\" stroke=\"rgb(0,0,0)\" fill=\"rgb(0,0,0)\" />");
  EXPECT_EQ(drawn(polygon({Pt(3, -4)})),
            "<polygon points=\"3,-4\" stroke-width=\"1\" stroke=\"rgb(0,0,0)\" fill=\"rgb(0,0,0)\" />");
}

TEST(Line, CarriesFillEqualToStroke) {
  const Env e(2, Colour{1, 2, 3}, {});
  // Both 5.5 and 6.5 are ties and meet at 6, so y2 equals x2 here.
  EXPECT_EQ(drawn(line(Pt(0.4, -1.6), Pt(5.5, 6.5)), e),
            "<line x1=\"0\" y1=\"-2\" x2=\"6\" y2=\"6\" stroke-width=\"2\" stroke=\"rgb(1,2,3)\" "
            "fill=\"rgb(1,2,3)\" />");
}

TEST(Rect, RunsFromTheFirstCornerAlongTheHorizontalEdge) {
  const std::string style = " stroke-width=\"1\" stroke=\"rgb(0,0,0)\" fill=\"rgb(0,0,0)\" />";
  // Corner order is part of the contract: x changes first, then y, then x back.
  EXPECT_EQ(drawn(rect(Pt(-10, -5), Pt(10, 5))),
            "<polygon points=\"-10,-5 10,-5 10,5 -10,5\"" + style);
  // Equal corners are not merged; the four points are still written.
  EXPECT_EQ(drawn(rect(Pt(2, 3), Pt(2, 3))), "<polygon points=\"2,3 2,3 2,3 2,3\"" + style);
}

TEST(Shapes, TakeTheColourCurrentWhenTheyRun) {
  // The colour change affects just the second polygon; markup already drawn keeps the style it was
  // written with.
  const auto d = drawAll(std::vector{polygon({Pt(0, 0)}), setColour(1, 2, 3), polygon({Pt(1, 1)})});
  EXPECT_EQ(drawn(d),
            "<polygon points=\"0,0\" stroke-width=\"1\" stroke=\"rgb(0,0,0)\" fill=\"rgb(0,0,0)\" />"
            "<polygon points=\"1,1\" stroke-width=\"1\" stroke=\"rgb(1,2,3)\" fill=\"rgb(1,2,3)\" />");
}

TEST(AddShape, AttachesStyleAfterTheGeometryAtEachRun) {
  const auto d = internal::addShape(internal::ShapeElement("circle").attribute("r", "5"));
  // Runs the same drawing twice. Each run styles its own copy of the element, so the second circle
  // carries one set of style attributes rather than two.
  const auto twice = then(d, then(setColour(1, 2, 3), d));
  EXPECT_EQ(drawn(twice),
            "<circle r=\"5\" stroke-width=\"1\" stroke=\"rgb(0,0,0)\" fill=\"rgb(0,0,0)\"></circle>"
            "<circle r=\"5\" stroke-width=\"1\" stroke=\"rgb(1,2,3)\" fill=\"rgb(1,2,3)\"></circle>");
}

TEST(AddGraphic, AppendsAfterWhatWasDrawnAndKeepsStyle) {
  // Starting from non-empty graphics shows the order: "b" must follow "a". The unusual width and
  // colour would reveal a reset to the initial values.
  const Env e(4, Colour{9, 8, 7}, MarkupTree::text("a"));
  const Env after = runForEnv(internal::addGraphic(MarkupTree::text("b")), e);
  EXPECT_EQ(Draw::testing::text(after.graphics()), "ab");
  EXPECT_EQ(after.strkWdth(), 4);
  EXPECT_EQ(after.colour(), e.colour());
  EXPECT_EQ(drawn(internal::addGraphic(MarkupTree::text("only"))), "only");
}

}  // namespace
