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

const Drawing<> nextColour = chain(getColour, [](Colour c) {
  const Colour s = internal::colourStep(c);
  return setColour(s.red, s.green, s.blue);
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
