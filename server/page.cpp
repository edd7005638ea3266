/*
 * Turns a decoded query into its page: content() looks up the value of the first "example" pair in
 * kChoices or falls back to prompt(), and page() wraps the result with mainPage().
 */
#include "server/page.hpp"

#include <string_view>

#include "examples/pictures.hpp"

namespace Server {

namespace {

const MarkupTree& prompt() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid.
  static const MarkupTree div =
      MarkupTree::element("div", {}, MarkupTree::text("Please select example below."));
  return div;
}

struct Choice {
  std::string_view value;
  // A function rather than a tree, so the table can be constexpr and only the chosen picture is
  // asked for.
  const MarkupTree& (*picture)();
};

constexpr Choice kChoices[] = {
    {"ex1", ExamplesDraw::ex1}, {"ex2", ExamplesDraw::ex2}, {"ex4", ExamplesDraw::ex4},
    {"ex5", ExamplesDraw::ex5}, {"ex6", ExamplesDraw::ex6},
};

}  // namespace

MarkupTree content(const DecodedQuery& query) {
  for (const DecodedPair& pair : query) {
    if (pair.key != "example") continue;
    // Only the first pair with the key counts, whatever it holds.
    if (!pair.value) return prompt();
    for (const Choice& c : kChoices) {
      if (*pair.value == c.value) return c.picture();
    }
    return prompt();
  }
  return prompt();
}

MarkupTree page(const DecodedQuery& query) { return mainPage(content(query)); }

}  // namespace Server
