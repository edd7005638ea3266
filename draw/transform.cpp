/*
 * Wraps a drawing in an SVG group whose transform attribute turns, scales or shifts it. Each
 * public builder writes its attribute text with appendDouble and hands it to withTransform, which
 * runs the drawing on an empty tree and appends the resulting group to what was drawn before.
 */
#include "draw/transform.hpp"

#include "draw/number_text.hpp"
#include "internal.hpp"

namespace Draw {

namespace internal {

Drawing<> withTransform(std::string transform, Drawing<> d) {
  return Draw::detail::scoped(
      std::move(d), [](const Env& e) { return e.withGraphics(MarkupTree()); },
      [transform = std::move(transform)](Env outer, Env inner) {
        MarkupTree group =
            MarkupTree::element("g", {{"transform", transform}}, std::move(inner).graphics());
        // Only the tree is moved out of outer; its colour must stay usable, because returning
        // outer is what ends colour changes with the group.
        MarkupTree drawn = std::move(outer).graphics() + std::move(group);
        return outer.withGraphics(std::move(drawn));
      });
}

}  // namespace internal

Drawing<> rotate(Point centre, double angle, Drawing<> d) {
  std::string t = "rotate(";
  appendDouble(t, angle);
  t.push_back(',');
  appendDouble(t, centre.ptx);
  t.push_back(',');
  appendDouble(t, centre.pty);
  t.push_back(')');
  return internal::withTransform(std::move(t), std::move(d));
}

Drawing<> scale(double factor, Drawing<> d) {
  std::string t = "scale(";
  appendDouble(t, factor);
  t.push_back(' ');
  appendDouble(t, factor);
  t.push_back(')');
  return internal::withTransform(std::move(t), std::move(d));
}

Drawing<> translate(Point offset, Drawing<> d) {
  std::string t = "translate(";
  appendDouble(t, offset.ptx);
  t.push_back(' ');
  appendDouble(t, offset.pty);
  t.push_back(')');
  return internal::withTransform(std::move(t), std::move(d));
}

}  // namespace Draw
