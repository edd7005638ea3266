#pragma once

#include <cstdint>

#include "draw/drawing.hpp"

namespace Draw {

// Runs d from initEnv and wraps what it drew in an `svg` element 2w wide and 2h high whose
// one group moves the drawing's origin to the centre.
MarkupTree render(std::int64_t w, std::int64_t h, const Drawing<>& d);

template <class T>
MarkupTree render(std::int64_t w, std::int64_t h, Drawing<T> d) {
  return render(w, h, discardResult(std::move(d)));
}

}  // namespace Draw
