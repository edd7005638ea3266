#include "draw/colour.hpp"

#include "draw/number_text.hpp"
#include "internal.hpp"

namespace Draw {

const Drawing<Colour> getColour([](Env e) {
  const Colour c = e.colour();
  return std::pair{c, std::move(e)};
});

Drawing<> setColour(std::int64_t red, std::int64_t green, std::int64_t blue) {
  const Colour c{internal::reduce(red), internal::reduce(green), internal::reduce(blue)};
  return Drawing<>([c](Env e) {
    const std::int64_t width = e.strkWdth();
    return std::pair{Unit{}, Env(width, c, std::move(e).graphics())};
  });
}

// The same as chaining getColour into setColour of the stepped colour, in one step: it
// runs for every shape of a picture, and a chain would make a new drawing each time.
const Drawing<> nextColour([](Env e) {
  const Colour s = internal::colourStep(e.colour());
  const Colour c{internal::reduce(s.red), internal::reduce(s.green), internal::reduce(s.blue)};
  const std::int64_t width = e.strkWdth();
  return std::pair{Unit{}, Env(width, c, std::move(e).graphics())};
});

namespace internal {

std::string rgbValue(Colour c) {
  std::string s = "rgb(";
  appendInt(s, c.red);
  s.push_back(',');
  appendInt(s, c.green);
  s.push_back(',');
  appendInt(s, c.blue);
  s.push_back(')');
  return s;
}

}  // namespace internal

}  // namespace Draw
