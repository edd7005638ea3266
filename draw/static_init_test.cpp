// Drawings made while this file's statics are initialised, which may come before those of
// the library itself: the library's constants must be usable by then.

#include <gtest/gtest.h>

#include "draw/colour.hpp"
#include "draw/render.hpp"
#include "draw/shapes.hpp"
#include "test_support.hpp"

namespace {

using namespace Draw;

const Drawing<> kStepped =
    then(Draw::nextColour,
         chain(Draw::getColour, [](Colour c) { return setColour(c.red, c.green * 2, c.blue); }));
const Drawing<> kDot = then(kStepped, polygon({Pt(1, 2)}));
const Env kStart = Draw::initEnv;

TEST(StaticInitialisation, ConstantsMadeBeforeTheLibraryStartedRun) {
  EXPECT_EQ(kStart.strkWdth(), 1);
  EXPECT_EQ(kStart.colour(), (Colour{0, 0, 0}));
  EXPECT_EQ(runForEnv(kStepped, kStart).colour(), (Colour{7, 34, 23}));
  EXPECT_EQ(Draw::testing::text(render(5, 5, kDot)),
            "<svg width=\"10\" height=\"10\"><g transform=\"translate(5 5)\"><polygon "
            "points=\"1,2\" stroke-width=\"1\" stroke=\"rgb(7,34,23)\" fill=\"rgb(7,34,23)\" />"
            "</g></svg>");
}

}  // namespace
