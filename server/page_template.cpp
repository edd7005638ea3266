#include "server/page_template.hpp"

namespace Server {

namespace {

using platform::markup::Attribute;

MarkupTree el(const char* name, std::vector<Attribute> attributes, MarkupTree children = {}) {
  return MarkupTree::element(name, std::move(attributes), std::move(children));
}

MarkupTree option(const char* value, const char* label) {
  return el("option", {{"value", value}}, MarkupTree::text(label));
}

// The fixed parts never change, so they are made once and shared by every page; each
// page is its own tree around them.
struct Fixed {
  MarkupTree head = el("head", {}, el("title", {}, MarkupTree::text("Graphics Examples")));
  MarkupTree heading = el("h1", {}, MarkupTree::text("Example")) + el("br", {});
  MarkupTree menu =
      el("br", {}) +
      el("form", {},
         el("select", {{"name", "example"}},
            option("ex1", "Example 1") + option("ex2", "Example 2") + option("ex4", "Example 4") +
                option("ex5", "Example 5") + option("ex6", "Example 6")) +
             el("br", {}) + el("input", {{"type", "submit"}, {"value", "Show me!"}}));
};

const Fixed& fixed() {
  static const Fixed parts;
  return parts;
}

}  // namespace

MarkupTree mainPage(MarkupTree content) {
  const Fixed& f = fixed();
  return MarkupTree::doctype() +
         el("html", {}, f.head + el("body", {}, f.heading + std::move(content) + f.menu));
}

}  // namespace Server
