#pragma once

#include <cstdint>
#include <utility>

#include "platform/markup/markup.hpp"

namespace Draw {

using MarkupTree = platform::markup::Markup;

// Red, green and blue; in every Env each lies in 0..255.
struct Colour {
  std::int64_t red;
  std::int64_t green;
  std::int64_t blue;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

// The drawing environment. Immutable: deriving a new Env shares the markup drawn so far,
// so it costs the same whatever has been drawn.
class Env {
 public:
  Env(std::int64_t strkWdth, Colour colour, MarkupTree graphics)
      : strkWdth_(strkWdth), colour_(colour), graphics_(std::move(graphics)) {}
  // Nothing drawn yet. A constant made with it is constant-initialised.
  constexpr Env(std::int64_t strkWdth, Colour colour) noexcept
      : strkWdth_(strkWdth), colour_(colour) {}

  std::int64_t strkWdth() const { return strkWdth_; }
  Colour colour() const { return colour_; }
  const MarkupTree& graphics() const& { return graphics_; }
  MarkupTree graphics() && { return std::move(graphics_); }

  // The same Env with another colour; the markup is shared, not copied.
  Env withColour(Colour c) && { return Env(strkWdth_, c, std::move(graphics_)); }
  // The same stroke width and colour with other graphics.
  Env withGraphics(MarkupTree g) const { return Env(strkWdth_, colour_, std::move(g)); }

 private:
  std::int64_t strkWdth_;
  Colour colour_;
  MarkupTree graphics_;
};

// Stroke width 1, black, nothing drawn.
inline constinit const Env initEnv{1, Colour{0, 0, 0}};

}  // namespace Draw
