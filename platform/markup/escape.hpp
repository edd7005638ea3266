#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::markup {

enum : std::uint8_t { kPlain = 0, kEscape = 1, kControl = 2 };

// Which bytes need an entity, and which the Body mode drops: the control characters other
// than tab, line feed and carriage return, and 0x7F.
inline constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> c{};
  for (int i = 0; i < 0x20; ++i) c[i] = kControl;
  c['\t'] = c['\n'] = c['\r'] = kPlain;
  c[0x7F] = kControl;
  c['<'] = c['>'] = c['&'] = c['"'] = c['\''] = kEscape;
  return c;
}();

// Appends s with "<", ">", "&", '"' and "'" as entities; returns whether s held a control
// character (kept as it is).
bool appendEscaped(std::string& out, std::string_view s);

// Appends s without the control characters that the Body mode drops.
void appendWithoutControls(std::string& out, std::string_view s);

}  // namespace platform::markup
