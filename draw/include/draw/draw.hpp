#pragma once

// The drawing library: points, the drawing environment, drawing actions and their
// composition, colours, shapes, group transforms, rendering to SVG markup, and writing
// pictures to files.

#include "draw/colour.hpp"
#include "draw/drawing.hpp"
#include "draw/env.hpp"
#include "draw/file.hpp"
#include "draw/number_text.hpp"
#include "draw/point.hpp"
#include "draw/render.hpp"
#include "draw/shapes.hpp"
#include "draw/transform.hpp"
