/*
 * Tests how a query selects the page content. A table pairs queries with the picture function
 * expected to be chosen, and both sides are compared as serialised text. A last test ties page()
 * to mainPage() and content(), so the table need not repeat the template.
 */
#include "server/page.hpp"

#include <gtest/gtest.h>

#include "examples/pictures.hpp"

namespace {

using platform::markup::toString;
using Server::DecodedQuery;

const std::string kPrompt = "<div>Please select example below.</div>";

std::string contentText(const DecodedQuery& q) { return toString(Server::content(q)); }

struct Case {
  const char* label;
  DecodedQuery query;
  const Draw::MarkupTree& (*picture)();  // null: the prompt
};

TEST(Page, ChoosesTheContentFromTheFirstExamplePair) {
  // U+FFFD in UTF-8, which decodeQuery puts in place of invalid bytes; the last case is thus what
  // a malformed value looks like once decoded.
  const std::string fffd = "\xEF\xBF\xBD";
  // The cases with two "example" pairs fix that the search ends at the first: "ex9" then "ex1"
  // gives the prompt, although the second pair names a picture.
  const Case cases[] = {
      {"no query", {}, nullptr},
      {"ex1", {{"example", "ex1"}}, ExamplesDraw::ex1},
      {"ex2", {{"example", "ex2"}}, ExamplesDraw::ex2},
      {"ex4", {{"example", "ex4"}}, ExamplesDraw::ex4},
      {"ex5", {{"example", "ex5"}}, ExamplesDraw::ex5},
      {"ex6", {{"example", "ex6"}}, ExamplesDraw::ex6},
      {"no picture 3", {{"example", "ex3"}}, nullptr},
      {"case-sensitive value", {{"example", "Ex1"}}, nullptr},
      {"trailing blank", {{"example", "ex1 "}}, nullptr},
      {"empty value", {{"example", ""}}, nullptr},
      {"no value", {{"example", std::nullopt}}, nullptr},
      {"case-sensitive key", {{"Example", "ex1"}}, nullptr},
      {"first pair counts", {{"example", "ex9"}, {"example", "ex1"}}, nullptr},
      {"first of two", {{"example", "ex2"}, {"example", "ex1"}}, ExamplesDraw::ex2},
      {"first without value", {{"example", std::nullopt}, {"example", "ex1"}}, nullptr},
      {"other keys ignored", {{"x", "ex1"}, {"example", "ex5"}, {"y", std::nullopt}},
       ExamplesDraw::ex5},
      {"replacement character", {{"example", "ex" + fffd}}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string expected = c.picture ? toString(c.picture()) : kPrompt;
    // The cases share this one assertion, so the label is what tells which of them failed.
    EXPECT_EQ(contentText(c.query), expected) << c.label;
  }
}

TEST(Page, IsTheTemplateAroundTheContent) {
  const DecodedQuery q{{"example", "ex4"}};
  EXPECT_EQ(toString(Server::page(q)), toString(Server::mainPage(Server::content(q))));
}

}  // namespace
