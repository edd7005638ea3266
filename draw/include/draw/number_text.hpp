#pragma once

#include <cstdint>
#include <string>

namespace Draw {

// A double as the shortest decimal that reads back to the same value: plain notation with
// at least one digit on each side of the point when 0.1 <= |x| < 10^7 or x is zero
// ("45.0", "0.5", "1234567.0"), otherwise one digit, a point, the remaining digits (at
// least one), "e" and the exponent ("1.0e-2", "1.0e7"). Negative numbers and negative zero
// start with "-"; the infinities are "Infinity" and "-Infinity", NaN is "NaN".
std::string showDouble(double x);
void appendDouble(std::string& out, double x);

// An integer in plain decimal, "-" first when negative.
std::string showInt(std::int64_t n);
void appendInt(std::string& out, std::int64_t n);

}  // namespace Draw
