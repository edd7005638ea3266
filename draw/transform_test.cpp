/*
 * Checks the exact markup of the transform builders and how their groups treat colour, nesting and
 * repeated runs. Text cases compare whole strings, so a change in number format or attribute
 * spacing fails here too.
 */
#include "draw/transform.hpp"

#include <gtest/gtest.h>

#include "draw/colour.hpp"
#include "draw/shapes.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::drawn;

// Draws no shapes, so the expected text is the bare group.
const Drawing<> kNothing = drawAll(std::vector<Drawing<>>{});

std::string dot(const char* rgb) {
  return std::string("<polygon points=\"0,0\" stroke-width=\"1\" stroke=\"") + rgb +
         "\" fill=\"" + rgb + "\" />";
}

TEST(Transform, Values) {
  struct Case {
    Drawing<> d;
    const char* text;
  };
  // Negative zero keeps its sign, and 0.01 is written as 1.0e-2 while 0.5 stays in plain form.
  const Case cases[] = {
      {rotate(Pt(0.0, 0.0), 45.0, kNothing), "<g transform=\"rotate(45.0,0.0,0.0)\"></g>"},
      {rotate(Pt(-0.0, 2.5), 216.00000000000003, kNothing),
       "<g transform=\"rotate(216.00000000000003,-0.0,2.5)\"></g>"},
      {scale(0.5, kNothing), "<g transform=\"scale(0.5 0.5)\"></g>"},
      {scale(0.01, kNothing), "<g transform=\"scale(1.0e-2 1.0e-2)\"></g>"},
      {translate(Pt(-50.0, 20.0), kNothing), "<g transform=\"translate(-50.0 20.0)\"></g>"},
      {translate(Pt(1.2246467991473532e-14, 200.0), kNothing),
       "<g transform=\"translate(1.2246467991473532e-14 200.0)\"></g>"},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.d), c.text);
}

TEST(Transform, ColourChangesInsideEndWithTheGroup) {
  // Starting from blue shows that the group gives back the colour it was entered with, not the
  // initial black.
  const Env blue(1, Colour{0, 0, 255}, {});
  const auto inner = then(polygon({Pt(0, 0)}), then(setColour(1, 1, 1), polygon({Pt(0, 0)})));
  const auto d = then(scale(2.0, inner), polygon({Pt(0, 0)}));
  const Env after = runForEnv(d, blue);
  EXPECT_EQ(after.colour(), blue.colour());
  EXPECT_EQ(Draw::testing::text(after.graphics()),
            "<g transform=\"scale(2.0 2.0)\">" + dot("rgb(0,0,255)") + dot("rgb(1,1,1)") + "</g>" +
                dot("rgb(0,0,255)"));
}

TEST(Transform, GroupsNestAndKeepDrawingOrder) {
  // The colour step is inside the translated group, after the rotated dot, so the last dot is
  // black again.
  const auto d = drawAll(std::vector{
      polygon({Pt(0, 0)}),
      translate(Pt(1.0, 2.0), then(rotate(Pt(0.0, 0.0), 90.0, polygon({Pt(0, 0)})), nextColour)),
      polygon({Pt(0, 0)})});
  EXPECT_EQ(drawn(d), dot("rgb(0,0,0)") + "<g transform=\"translate(1.0 2.0)\">" +
                          "<g transform=\"rotate(90.0,0.0,0.0)\">" + dot("rgb(0,0,0)") + "</g></g>" +
                          dot("rgb(0,0,0)"));
}

TEST(Transform, SubDrawingRunsOncePerUse) {
  int runs = 0;
  const Drawing<int> counted([&runs](Env e) {
    ++runs;
    return std::pair{7, std::move(e)};
  });
  // Both groups share one action. Building them must not run it, and a run of the pair enters it
  // once per group.
  const auto d = then(translate(Pt(0, 0), counted), translate(Pt(1, 1), counted));
  EXPECT_EQ(runs, 0);
  runForEnv(d, initEnv);
  EXPECT_EQ(runs, 2);
}

}  // namespace
