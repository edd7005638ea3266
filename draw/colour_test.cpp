/*
 * Checks how the colour actions change an Env: the reduction modulo 256, the steps of nextColour,
 * and what must stay as it was. Colours are mostly read through colourAfter, which runs one
 * drawing and drops everything but the colour of the final Env.
 */
#include "draw/colour.hpp"

#include <gtest/gtest.h>

#include "internal.hpp"
#include "platform/markup/structure.hpp"

namespace {

using namespace Draw;
using internal::rgbValue;
using platform::markup::structure::isEmpty;
using platform::markup::structure::textValue;

Colour colourAfter(const Drawing<>& d, const Env& e = initEnv) {
  return runForEnv(d, e).colour();
}

TEST(Colour, InitEnv) {
  EXPECT_EQ(initEnv.strkWdth(), 1);
  EXPECT_EQ(initEnv.colour(), (Colour{0, 0, 0}));
  EXPECT_EQ(rgbValue(initEnv.colour()), "rgb(0,0,0)");
  EXPECT_TRUE(isEmpty(initEnv.graphics()));
}

TEST(Colour, SetColourReducesEachComponentModulo256) {
  struct Case {
    std::int64_t in;
    std::int64_t out;
  };
  // The residue is never negative: -257 + 512 = 255. INT64_MIN is a multiple of 256 and gives 0;
  // INT64_MAX is one below such a multiple and gives 255.
  const Case cases[] = {{-1, 255}, {300, 44},  {256, 0},       {-256, 0},       {-257, 255},
                        {0, 0},    {255, 255}, {INT64_MIN, 0}, {INT64_MAX, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(colourAfter(setColour(c.in, 0, 0)).red, c.out) << c.in;
    EXPECT_EQ(colourAfter(setColour(0, c.in, 0)).green, c.out) << c.in;
    EXPECT_EQ(colourAfter(setColour(0, 0, c.in)).blue, c.out) << c.in;
  }
  EXPECT_EQ(rgbValue(colourAfter(setColour(-1, 300, 256))), "rgb(255,44,0)");
  EXPECT_EQ(colourAfter(setColour(255, 255, 0)), (Colour{255, 255, 0}));
}

TEST(Colour, SetAndNextKeepStrokeWidthAndShareTheMarkup) {
  // The values all differ from those of initEnv, so an action that started over from the initial
  // Env would be noticed.
  const Env e(3, Colour{1, 2, 3}, MarkupTree::text("x"));
  for (const Drawing<>& d : {setColour(9, 9, 9), nextColour}) {
    const Env after = runForEnv(d, e);
    EXPECT_EQ(after.strkWdth(), 3);
    EXPECT_EQ(platform::markup::toString(after.graphics()), "x");
    // Equal addresses, not just equal text, show that the new Env shares the stored text instead
    // of holding a copy.
    EXPECT_EQ(textValue(after.graphics()).data(), textValue(e.graphics()).data());
  }
  const auto [c, same] = getColour.run(e);
  EXPECT_EQ(c, (Colour{1, 2, 3}));
  EXPECT_EQ(same.colour(), e.colour());
  EXPECT_EQ(textValue(same.graphics()).data(), textValue(e.graphics()).data());
}

TEST(Colour, NextColourSteps) {
  EXPECT_EQ(colourAfter(drawAll(std::vector{nextColour, nextColour, nextColour})),
            (Colour{21, 51, 69}));
  // All three components wrap in one step: 257 becomes 1, 267 becomes 11 and 273 becomes 17.
  EXPECT_EQ(colourAfter(nextColour, Env(1, Colour{250, 250, 250}, {})), (Colour{1, 11, 17}));
  // Blue wraps first at step 12, green at 16, red at 37.
  Env e = initEnv;
  // Each step starts from the Env the last one left. Step 12 brings blue to 276, which is 20.
  // After 256 steps every component has grown by a multiple of 256, so the colour is back at its
  // start.
  for (int step = 1; step <= 256; ++step) {
    e = runForEnv(nextColour, e);
    const Colour c = e.colour();
    EXPECT_EQ(c, (Colour{7 * step % 256, 17 * step % 256, 23 * step % 256})) << step;
    if (step == 12) {
      EXPECT_EQ(c.blue, 20);
    }
    if (step == 16) {
      EXPECT_EQ(c.green, 16);
    }
    if (step == 37) {
      EXPECT_EQ(c.red, 3);
    }
  }
  EXPECT_EQ(e.colour(), initEnv.colour());
}

TEST(Colour, ThenOfSetAndGetYieldsTheReducedColour) {
  EXPECT_EQ(runForResult(then(setColour(-1, 300, 7), getColour), initEnv), (Colour{255, 44, 7}));
}

TEST(Colour, RgbValue) {
  EXPECT_EQ(rgbValue(Colour{7, 17, 23}), "rgb(7,17,23)");
}

}  // namespace
