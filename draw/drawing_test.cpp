#include "draw/drawing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "draw/colour.hpp"
#include "draw/shapes.hpp"
#include "platform/markup/inspect.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::drawn;
using platform::markup::inspect::textValue;

// A drawing that appends a text and counts how often it ran.
Drawing<int> mark(std::string s, int* runs, int result = 0) {
  return Drawing<int>([s = std::move(s), runs, result](Env e) {
    ++*runs;
    const auto width = e.strkWdth();
    const auto colour = e.colour();
    return std::pair{result, Env(width, colour, std::move(e).graphics() + MarkupTree::text(s))};
  });
}

TEST(Drawing, DoesNothingUntilRunAndRunsAgainEachTime) {
  int runs = 0;
  const Drawing<int> d = mark("a", &runs);
  const Drawing<> all = drawAll(std::vector{d, d});
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(drawn(all), "aa");
  EXPECT_EQ(drawn(all), "aa");
  EXPECT_EQ(runs, 4);
}

TEST(Drawing, ThenRunsInOrderAndYieldsTheSecondResult) {
  int runs = 0;
  const auto d = then(mark("a", &runs, 1), mark("b", &runs, 2));
  const auto [result, env] = d.run(initEnv);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(Draw::testing::text(env.graphics()), "ab");
}

TEST(Drawing, ChainHandsTheResultOn) {
  int runs = 0;
  const auto d = chain(mark("a", &runs, 3), [&runs](int n) {
    return mark(std::string(static_cast<std::size_t>(n), 'x'), &runs, n * 2);
  });
  EXPECT_EQ(runForResult(d, initEnv), 6);
  EXPECT_EQ(Draw::testing::text(runForEnv(d, initEnv).graphics()), "axxx");
}

TEST(Drawing, DrawEachRunsInListOrder) {
  int runs = 0;
  const auto d = drawEach(std::vector<std::string>{"1", "2", "3"},
                          [&runs](const std::string& s) { return mark(s, &runs); });
  EXPECT_EQ(drawn(d), "123");
}

TEST(Drawing, EmptyListsLeaveTheEnvAsItWas) {
  const Env e(1, Colour{5, 6, 7}, MarkupTree::text("x"));
  for (const Drawing<>& d :
       {drawAll(std::vector<Drawing<>>{}),
        drawEach(std::vector<int>{}, [](int) { return nextColour; })}) {
    const auto [unit, after] = d.run(e);
    EXPECT_EQ(unit, Unit{});
    EXPECT_EQ(after.colour(), e.colour());
    EXPECT_EQ(textValue(after.graphics()).data(), textValue(e.graphics()).data());
  }
}

TEST(Drawing, SameDrawingTwiceGivesEqualResults) {
  const auto d = then(then(polygon({Pt(1, 2)}), nextColour), getColour);
  const auto [c1, e1] = d.run(initEnv);
  const auto [c2, e2] = d.run(initEnv);
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(e1.colour(), e2.colour());
  EXPECT_EQ(Draw::testing::text(e1.graphics()), Draw::testing::text(e2.graphics()));
}

}  // namespace
