/*
 * Checks the ring and spiral patterns: how many copies they make, the transforms around each copy,
 * and the colours drawn and left behind. Transforms are listed from the outermost group inwards,
 * so a spiral copy shows translate, scale, rotate.
 */
#include <gtest/gtest.h>

#include "examples/figures.hpp"
#include "platform/markup/structure.hpp"
#include "test_support.hpp"

namespace {

using namespace ExamplesDraw;
using namespace ExamplesDraw::testing;
using Draw::Pt;
using platform::markup::structure::textValue;

const Draw::Drawing<> kDot = Draw::polygon({Pt(0, 0)});

TEST(CopyPatterns, NoCopiesForCountsBelowOne) {
  // The text node gives the starting tree storage that can be recognised after the run.
  const Draw::Env e(1, Draw::Colour{1, 2, 3}, Draw::MarkupTree::text("x"));
  for (std::int64_t n : {0, -1, -37}) {
    for (const auto& d : {inCircle(n, 200.0, kDot), descent(200.0, n, kDot)}) {
      const Draw::Env after = Draw::runForEnv(d, e);
      EXPECT_EQ(after.colour(), e.colour());
      // Comparing the data pointers demands the very same text storage, not just equal text.
      EXPECT_EQ(textValue(after.graphics()).data(), textValue(e.graphics()).data());
    }
  }
}

TEST(CopyPatterns, OneCopy) {
  auto ring = shapesOf(inCircle(1, 5.0, kDot));
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].transforms, std::vector<std::string>{"translate(5.0 0.0)"});
  // With one copy the index is 0, so the spiral starts at full scale, unturned, at distance r.
  const auto d = descent(5.0, 1, kDot);
  auto spiral = shapesOf(d);
  ASSERT_EQ(spiral.size(), 1u);
  EXPECT_EQ(spiral[0].transforms, (std::vector<std::string>{"translate(5.0 0.0)", "scale(1.0 1.0)",
                                                            "rotate(0.0,0.0,0.0)"}));
  EXPECT_EQ(Draw::runForEnv(d, Draw::initEnv).colour(), (Draw::Colour{7, 17, 23}));
}

TEST(InCircle, TwelveCopies) {
  const auto shapes = shapesOf(inCircle(12, 200.0, kDot));
  ASSERT_EQ(shapes.size(), 12u);
  EXPECT_EQ(shapes[0].transforms[0], "translate(200.0 0.0)");
  // Copy 3 of 12 sits at a quarter turn, where the computed cosine is about 6.1e-17 rather than
  // zero; times 200 that gives 1.22e-14.
  EXPECT_EQ(shapes[3].transforms[0], "translate(1.2246467991473532e-14 200.0)");
  EXPECT_EQ(shapes[6].transforms[0], "translate(-200.0 2.4492935982947064e-14)");
}

TEST(InCircle, ZeroRadiusGivesSignedZeros) {
  const auto shapes = shapesOf(inCircle(4, 0.0, kDot));
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].transforms[0], "translate(0.0 0.0)");
  // Copy 2 of 4 is at half a turn: its cosine of -1 times the zero radius gives negative zero.
  EXPECT_EQ(shapes[2].transforms[0], "translate(-0.0 0.0)");
}

TEST(Descent, ThirtyFiveCopies) {
  const auto d = descent(200.0, 35, kDot);
  const auto shapes = shapesOf(d);
  ASSERT_EQ(shapes.size(), 35u);
  EXPECT_EQ(
      shapes[0].transforms,
      (std::vector<std::string>{"translate(200.0 0.0)", "scale(1.0 1.0)", "rotate(0.0,0.0,0.0)"}));
  // Copy 1 has scale 1 - 1/35 and turn 3 × 360 / 35. Copy 7 should turn 216 degrees, and the
  // trailing 3 in its text is floating-point rounding, so reordering the arithmetic can change
  // these strings.
  EXPECT_EQ(shapes[1].transforms[1], "scale(0.9714285714285714 0.9714285714285714)");
  EXPECT_EQ(shapes[1].transforms[2], "rotate(30.857142857142858,0.0,0.0)");
  EXPECT_EQ(shapes[7].transforms[2], "rotate(216.00000000000003,0.0,0.0)");
  EXPECT_EQ(shapes[34].transforms[1], "scale(2.857142857142858e-2 2.857142857142858e-2)");
  for (int i = 0; i < 35; ++i) EXPECT_EQ(shapes[i].fill, stepColour(i)) << i;
  // Thirty-five steps of 7, 17, 23 come to 245, 595 and 805, which wrap modulo 256 to 245, 83 and
  // 37.
  EXPECT_EQ(Draw::runForEnv(d, Draw::initEnv).colour(), (Draw::Colour{245, 83, 37}));
}

// A drawing that steps the colour itself: its steps end with each copy.
TEST(CopyPatterns, InnerColourStepsEndWithEachCopy) {
  const auto inner = then(kDot, then(Draw::nextColour, Draw::nextColour));
  const auto ring = shapesOf(inCircle(3, 1.0, inner));
  for (const auto& s : ring) EXPECT_EQ(s.fill, stepColour(0));
  EXPECT_EQ(Draw::runForEnv(inCircle(3, 1.0, inner), Draw::initEnv).colour(),
            (Draw::Colour{0, 0, 0}));
  // The spiral's own step comes after each copy's group has closed, so it survives: three copies
  // leave 21, 51, 69.
  const auto spiral = shapesOf(descent(1.0, 3, inner));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(spiral[i].fill, stepColour(i));
  EXPECT_EQ(Draw::runForEnv(descent(1.0, 3, inner), Draw::initEnv).colour(),
            (Draw::Colour{21, 51, 69}));
}

}  // namespace
