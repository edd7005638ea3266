/*
 * Checks mainPage() against the full HTML written out by hand. kBefore and kAfter are the fixed
 * text on either side of the content, so an expected page is one, the content's own text, then the
 * other. One test also walks the tree, because equal text alone would not show how the content is
 * held.
 */
#include "server/page_template.hpp"

#include <gtest/gtest.h>

#include "examples/pictures.hpp"
#include "platform/markup/structure.hpp"

namespace {

using platform::markup::Mode;
using platform::markup::toString;
using Server::MarkupTree;
using namespace platform::markup::structure;

const std::string kBefore =
    "<!DOCTYPE HTML>\n<html><head><title>Graphics Examples</title></head><body><h1>Example</h1>"
    "<br>";
const std::string kAfter =
    "<br><form><select name=\"example\"><option value=\"ex1\">Example 1</option>"
    "<option value=\"ex2\">Example 2</option><option value=\"ex4\">Example 4</option>"
    "<option value=\"ex5\">Example 5</option><option value=\"ex6\">Example 6</option></select>"
    "<br><input type=\"submit\" value=\"Show me!\"></form></body></html>";

TEST(MainPage, FixedPartsAroundTheContent) {
  // The two lengths explain the page sizes: 93 + 295 = 388 with no content, and the 39 bytes of
  // the prompt's div make 427.
  EXPECT_EQ(kBefore.size(), 93u);
  EXPECT_EQ(kAfter.size(), 295u);
  const MarkupTree prompt =
      MarkupTree::element("div", {}, MarkupTree::text("Please select example below."));
  const std::string page = toString(Server::mainPage(prompt), Mode::Body);
  EXPECT_EQ(page, kBefore + "<div>Please select example below.</div>" + kAfter);
  EXPECT_EQ(page.size(), 427u);
  EXPECT_EQ(toString(Server::mainPage(MarkupTree())).size(), 388u);
}

TEST(MainPage, PictureGoesInAsElements) {
  const MarkupTree& picture = ExamplesDraw::ex4();
  const MarkupTree page = Server::mainPage(picture);
  EXPECT_EQ(toString(page, Mode::Body), kBefore + toString(picture) + kAfter);
  // The content is in the tree itself, not a copy of its text.
  const MarkupTree body = children(second(children(second(page))));
  // The body is built as (heading + content) + menu, so its first half is heading + content and
  // the second half of that is the content.
  const MarkupTree slot = second(first(body));
  EXPECT_EQ(kind(slot), Kind::Cached);
  EXPECT_EQ(name(children(slot)), "svg");
}

TEST(MainPage, ContentWithMarkupCharactersIsEscapedAsText) {
  // mainPage() escapes nothing itself; a text node is escaped when it is written out.
  const std::string page = toString(Server::mainPage(MarkupTree::text("<b>&")));
  EXPECT_EQ(page, kBefore + "&lt;b&gt;&amp;" + kAfter);
}

}  // namespace
