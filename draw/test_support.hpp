#pragma once

#include <string>

#include "draw/drawing.hpp"
#include "platform/markup/markup.hpp"

namespace Draw::testing {

// The text of everything a drawing draws when run from `from`.
inline std::string drawn(const Drawing<>& d, const Env& from = initEnv) {
  return platform::markup::toString(runForEnv(d, from).graphics());
}

inline std::string text(const MarkupTree& m) { return platform::markup::toString(m); }

}  // namespace Draw::testing
