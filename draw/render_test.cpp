/*
 * Compares the text of whole rendered pictures. The cases cover the wrapper elements and their
 * sizes, the fresh start of each run, and drawings that yield a value.
 */
#include "draw/render.hpp"

#include <gtest/gtest.h>

#include "draw/colour.hpp"
#include "draw/shapes.hpp"
#include "draw/transform.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::text;

// Draws nothing, so the expected texts show just the wrapper that render adds.
const Drawing<> kNothing = drawAll(std::vector<Drawing<>>{});

TEST(Render, SizesAndCentringGroup) {
  // The arguments are half sizes: 500 gives width 1000 and moves the origin by 500.
  EXPECT_EQ(text(render(500, 300, kNothing)),
            "<svg width=\"1000\" height=\"600\"><g transform=\"translate(500 300)\"></g></svg>");
  EXPECT_EQ(text(render(0, 0, kNothing)),
            "<svg width=\"0\" height=\"0\"><g transform=\"translate(0 0)\"></g></svg>");
  EXPECT_EQ(text(render(-3, 4, kNothing)),
            "<svg width=\"-6\" height=\"8\"><g transform=\"translate(-3 4)\"></g></svg>");
  // Doubling wraps in two's complement.
  EXPECT_EQ(text(render(INT64_MAX, 1, kNothing)),
            "<svg width=\"-2\" height=\"2\"><g transform=\"translate(9223372036854775807 1)\"></g>"
            "</svg>");
}

TEST(Render, StartsEveryRunFromInitEnv) {
  // The colour changes after the polygon is drawn, so if it leaked into the next run, the second
  // picture would contain rgb(9,9,9).
  const auto d = then(polygon({Pt(1, 1)}), setColour(9, 9, 9));
  const std::string first = text(render(10, 10, d));
  EXPECT_EQ(first, text(render(10, 10, d)));
  EXPECT_NE(first.find("rgb(0,0,0)"), std::string::npos);
  EXPECT_EQ(first.find("rgb(9,9,9)"), std::string::npos);
}

TEST(Render, ResultOfTheDrawingIsIgnored) {
  // A Drawing<int> selects the template overload of render, which drops the 42 before drawing.
  const Drawing<int> d([](Env e) { return std::pair{42, std::move(e)}; });
  EXPECT_EQ(text(render(1, 1, d)), text(render(1, 1, kNothing)));
}

}  // namespace
