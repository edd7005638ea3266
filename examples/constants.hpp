#pragma once

namespace ExamplesDraw {

// The double nearest to pi.
inline constexpr double kPi = 3.141592653589793;

}  // namespace ExamplesDraw
