#pragma once

namespace ExamplesDraw {

// Writes ex1.svg, ex2.svg, ex4.svg, ex5.svg and ex6.svg, in this order, into the current
// directory through Draw::draw. Stops at the first file that cannot be written and throws
// its Draw::FileError; the files written before it stay.
void main();

}  // namespace ExamplesDraw
