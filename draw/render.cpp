#include "draw/render.hpp"

#include "draw/number_text.hpp"

namespace Draw {

namespace {

std::pair<MarkupTree, Env> graphicsOf(Env e) {
  MarkupTree m = e.graphics();
  return {std::move(m), std::move(e)};
}

// The graphics drawn so far, as a result.
constinit const Drawing<MarkupTree> readGraphics{PlainStep<graphicsOf>{}};

// 2n in 64-bit two's complement: wraps instead of overflowing.
std::int64_t doubled(std::int64_t n) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(n) * 2u);
}

}  // namespace

MarkupTree render(std::int64_t w, std::int64_t h, const Drawing<>& d) {
  MarkupTree m = runForResult(then(d, readGraphics), initEnv);
  std::string centre = "translate(";
  appendInt(centre, w);
  centre.push_back(' ');
  appendInt(centre, h);
  centre.push_back(')');
  MarkupTree group = MarkupTree::element("g", {{"transform", std::move(centre)}}, std::move(m));
  return MarkupTree::element(
      "svg", {{"width", showInt(doubled(w))}, {"height", showInt(doubled(h))}}, std::move(group));
}

}  // namespace Draw
