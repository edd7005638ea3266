#pragma once

#include <cstdint>

#include "draw/drawing.hpp"

namespace Draw {

// The constants are constant-initialised: usable from any static initialiser.

// Yields the current colour and leaves the Env as it was.
extern constinit const Drawing<Colour> getColour;
// Replaces the colour by (red, green, blue), each reduced into 0..255 (the residue modulo
// 256); the stroke width and the markup stay.
Drawing<> setColour(std::int64_t red, std::int64_t green, std::int64_t blue);
// Steps the current colour by (7, 17, 23) and stores it through setColour.
extern constinit const Drawing<> nextColour;

}  // namespace Draw
