#pragma once

#include "draw/draw.hpp"

namespace ExamplesDraw {

// The five finished pictures. Each is built on its first use, at most once even when
// several threads ask at the same moment, and is read-only afterwards: every use gets the
// same tree. The tree keeps its text too, written once, so that pages refer to it.
const Draw::MarkupTree& ex1();  // Sierpinski triangle
const Draw::MarkupTree& ex2();  // hexaflake
const Draw::MarkupTree& ex4();  // ring of yellow stars on blue
const Draw::MarkupTree& ex5();  // inward spiral of stars
const Draw::MarkupTree& ex6();  // inward spiral of Sierpinski triangles

// The drawings behind them, for measuring and testing how they are built.
Draw::MarkupTree renderEx1();
Draw::MarkupTree renderEx2();
Draw::MarkupTree renderEx4();
Draw::MarkupTree renderEx5();
Draw::MarkupTree renderEx6();

}  // namespace ExamplesDraw
