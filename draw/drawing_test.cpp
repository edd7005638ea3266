/*
 * Checks the order, results and reuse of composed drawings, then that very deep nestings run.
 * Small drawings made by mark append a letter or word to the markup and count their runs, so the
 * final text is a trace of the order in which steps ran. The deep cases build the repeating text
 * abc through four differently nested builders, all put through the same parameterised test.
 */
#include "draw/drawing.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "draw/colour.hpp"
#include "draw/shapes.hpp"
#include "internal.hpp"
#include "platform/markup/structure.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;
using Draw::testing::drawn;
using platform::markup::structure::textValue;

// A drawing that appends a text and counts how often it ran.
Drawing<int> mark(std::string s, int* runs, int result = 0) {
  // The drawing keeps the bare pointer, so the counter must outlive every run of it.
  return Drawing<int>([s = std::move(s), runs, result](Env e) {
    ++*runs;
    // The new text goes after what was drawn before. e is still needed on the next line, where the
    // longer markup is put back beside its other values.
    MarkupTree drawn = std::move(e).graphics() + MarkupTree::text(s);
    return std::pair{result, e.withGraphics(std::move(drawn))};
  });
}

TEST(Drawing, DoesNothingUntilRunAndRunsAgainEachTime) {
  int runs = 0;
  const Drawing<int> d = mark("a", &runs);
  const Drawing<> all = drawAll(std::vector{d, d});
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(drawn(all), "aa");
  EXPECT_EQ(drawn(all), "aa");
  // The list holds the same drawing twice and is run twice, so nothing is remembered from the
  // first run.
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
  // The first result, 3, decides both what is drawn next (three letters) and what is yielded (6).
  const auto d = chain(mark("a", &runs, 3), [&runs](int n) {
    return mark(std::string(static_cast<std::size_t>(n), 'x'), &runs, n * 2);
  });
  EXPECT_EQ(runForResult(d, initEnv), 6);
  // A second, separate run from initEnv, so the text is not added to that of the run above.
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
  // The second list is empty too, so its function is not called; a call would show as a changed
  // colour.
  for (const Drawing<>& d : {drawAll(std::vector<Drawing<>>{}),
                             drawEach(std::vector<int>{}, [](int) { return nextColour; })}) {
    const auto [unit, after] = d.run(e);
    EXPECT_EQ(unit, Unit{});
    EXPECT_EQ(after.colour(), e.colour());
    EXPECT_EQ(textValue(after.graphics()).data(), textValue(e.graphics()).data());
  }
}

TEST(Drawing, SameDrawingTwiceGivesEqualResults) {
  // Both runs start from the same initEnv and must take one colour step each; if the first run
  // left a trace in the drawing, the second would differ.
  const auto d = then(then(polygon({Pt(1, 2)}), nextColour), getColour);
  const auto [c1, e1] = d.run(initEnv);
  const auto [c2, e2] = d.run(initEnv);
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(e1.colour(), e2.colour());
  EXPECT_EQ(Draw::testing::text(e1.graphics()), Draw::testing::text(e2.graphics()));
}

// Deep nesting. The pieces are three shared drawings of one letter each, so that a million
// of them cost little more than the nodes that join them.
const Drawing<>& piece(int k) {
  static const Drawing<> pieces[] = {internal::addGraphic(MarkupTree::text("a")),
                                     internal::addGraphic(MarkupTree::text("b")),
                                     internal::addGraphic(MarkupTree::text("c"))};
  // k must not be negative, or the index would fall before the array.
  return pieces[k % 3];
}

Drawing<int> value(int k) {
  return Drawing<int>([k](Env e) { return std::pair{k, std::move(e)}; });
}

// Draws the piece of k and yields k + 1: a chain of them draws the right letters only when
// every result reaches the next function.
Drawing<int> pieceThenNext(int k) {
  return then(piece(k), value(k + 1));
}

Drawing<> leftThen(int n) {
  // Every new node has all earlier ones as its first child, so a run passes n - 1 joining nodes
  // before it draws the first letter. n below 1 still draws one piece.
  Drawing<> d = piece(0);
  for (int i = 1; i < n; ++i) d = then(d, piece(i));
  return d;
}

Drawing<> rightThen(int n) {
  // Built from the last letter backwards, so that the text still reads from piece 0 to piece n -
  // 1.
  Drawing<> d = piece(n - 1);
  for (int i = n - 2; i >= 0; --i) d = then(piece(i), d);
  return d;
}

Drawing<> leftChain(int n) {
  Drawing<int> d = value(0);
  // The function does not use i: the letter comes from the result handed on. value(0) leads to
  // piece 0, which yields 1, which leads to piece 1, and so on.
  for (int i = 0; i < n; ++i) d = chain(d, [](int k) { return pieceThenNext(k); });
  return discardResult(d);
}

// Each function makes the rest of the chain only when it is called.
Drawing<int> chainFrom(int k, int n) {
  // The inner call happens during the run and returns after building one link, so it does not
  // recurse here. With n = 3 the pieces 0, 1 and 2 are drawn, then value(3) ends the chain.
  return chain(pieceThenNext(k),
               [n](int next) { return next < n ? chainFrom(next, n) : value(next); });
}

Drawing<> rightChain(int n) {
  return discardResult(chainFrom(0, n));
}

struct NestingCase {
  const char* name;
  Drawing<> (*make)(int n);
  int n;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const NestingCase& c, std::ostream* os) {
  *os << c.name;
}

class DeepNesting : public ::testing::TestWithParam<NestingCase> {};

TEST_P(DeepNesting, RunsInOrderWithoutADeepStack) {
  const NestingCase& c = GetParam();
  std::string expected;
  for (int i = 0; i < c.n; ++i) expected.push_back("abc"[i % 3]);
  // The tree is also freed when d leaves scope, so the test covers freeing at this depth as well.
  const Drawing<> d = c.make(c.n);
  EXPECT_EQ(drawn(d), expected);
  // The second run shows that the first left the steps intact.
  EXPECT_EQ(drawn(d), expected);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Drawing, DeepNesting,
                         ::testing::Values(NestingCase{"LeftThen", leftThen, 1'000'000},
                                           NestingCase{"RightThen", rightThen, 1'000'000},
                                           NestingCase{"LeftChain", leftChain, 100'000},
                                           NestingCase{"RightChain", rightChain, 100'000}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
