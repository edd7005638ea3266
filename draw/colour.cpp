#include "draw/colour.hpp"

#include "draw/number_text.hpp"
#include "internal.hpp"

namespace Draw {

namespace {

std::pair<Colour, Env> currentColour(Env e) {
  const Colour c = e.colour();
  return {c, std::move(e)};
}

// The same as chaining getColour into setColour of the stepped colour, in one step: it
// runs for every shape of a picture, and a chain would make a new drawing each time.
std::pair<Unit, Env> stepColour(Env e) {
  const Colour s = internal::colourStep(e.colour());
  const Colour c{internal::reduce(s.red), internal::reduce(s.green), internal::reduce(s.blue)};
  return {Unit{}, std::move(e).withColour(c)};
}

}  // namespace

constinit const Drawing<Colour> getColour{PlainStep<currentColour>{}};

Drawing<> setColour(std::int64_t red, std::int64_t green, std::int64_t blue) {
  const Colour c{internal::reduce(red), internal::reduce(green), internal::reduce(blue)};
  return Drawing<>([c](Env e) { return std::pair{Unit{}, std::move(e).withColour(c)}; });
}

constinit const Drawing<> nextColour{PlainStep<stepColour>{}};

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
