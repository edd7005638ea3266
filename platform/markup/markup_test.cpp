/*
 * Checks the written text of markup trees, their shape and their handling of size and depth. A
 * table of small trees is written both to a string and to a body, and both must give the same
 * bytes. The other tests cover control characters, shared cached text and trees big enough to
 * break a recursive walk. The structure functions look inside a tree where the written text alone
 * would not show how it was built.
 */
#include "platform/markup/markup.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/markup/structure.hpp"

namespace {

using namespace std::string_literals;
using platform::body::Body;
using platform::markup::Attribute;
using platform::markup::Markup;
using platform::markup::Mode;
using namespace platform::markup::structure;
using platform::markup::toString;

// Shortens the table below; left-out arguments give an element with no attributes and no children.
Markup el(std::string name, std::vector<Attribute> attrs = {}, Markup children = {}) {
  return Markup::element(std::move(name), std::move(attrs), std::move(children));
}

// One row of the table: a tree and the exact text expected for it in both modes, so these rows
// hold no control characters.
struct WriteCase {
  const char* label;
  Markup tree;
  const char* text;
};

// Test names and failure messages show the case by its name.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.label;
}

class WriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteTest, WritesExactText) {
  EXPECT_EQ(toString(GetParam().tree), GetParam().text);
  Body body;
  // The second route goes through a Body, whose text may be made of several pieces; str() is
  // compared as a whole.
  platform::markup::write(GetParam().tree, Mode::Body, body);
  EXPECT_EQ(body.str(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTest,
    testing::Values(
        WriteCase{"empty", Markup(), ""},
        WriteCase{"text", Markup::text("a<b>&\"c'd"), "a&lt;b&gt;&amp;&quot;c&#39;d"},
        WriteCase{"attribute order and escaping",
                  el("option", {{"value", "x\"<&"}, {"id", "1"}}, Markup::text("T")),
                  "<option value=\"x&quot;&lt;&amp;\" id=\"1\">T</option>"},
        WriteCase{"html void", el("br"), "<br>"},
        WriteCase{"html void with attributes", el("input", {{"type", "submit"}, {"value", "Go"}}),
                  "<input type=\"submit\" value=\"Go\">"},
        WriteCase{"svg void", el("polygon", {{"points", "0,2 -2,4"}}),
                  "<polygon points=\"0,2 -2,4\" />"},
        WriteCase{"line", el("line", {{"x1", "0"}}), "<line x1=\"0\" />"},
        WriteCase{"empty group keeps its end tag", el("g", {{"transform", "scale(0.5 0.5)"}}),
                  "<g transform=\"scale(0.5 0.5)\"></g>"},
        WriteCase{"empty svg and div", el("svg") + el("div"), "<svg></svg><div></div>"},
        WriteCase{"nested", el("a", {}, el("b", {}, Markup::text("x")) + el("br")),
                  "<a><b>x</b><br></a>"},
        WriteCase{"doctype", Markup::doctype() + el("html"), "<!DOCTYPE HTML>\n<html></html>"},
        WriteCase{"sequence order", (Markup::text("1") + Markup::text("2")) + Markup::text("3"),
                  "123"}),
    [](const auto& p) {
      std::string s = p.param.label;
      // Test names may hold just letters, digits and underscores, so "html void" becomes
      // "html_void". Two labels must not become equal this way, since the names have to be unique.
      for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return s;
    });

TEST(Markup, BodyModeDropsControlCharactersButKeepsTabsAndLineBreaks) {
  // The length 5 and the `s` suffix give the strings their size explicitly; without the suffix the
  // text would end at its NUL byte. The bytes \xc3\xa9 are above 0x7F and must pass through in
  // both modes.
  const Markup m =
      el("p", {{"title", std::string("a\x01\tb\x7f", 5)}}, Markup::text("x\0y\r\nz\x1f\xc3\xa9"s));
  EXPECT_EQ(toString(m, Mode::Body), "<p title=\"a\tb\">xy\r\nz\xc3\xa9</p>");
  EXPECT_EQ(toString(m, Mode::KeepControls),
            "<p title=\"a\x01\tb\x7f\">x\0y\r\nz\x1f\xc3\xa9</p>"s);
}

TEST(Markup, AppendingSharesTheNodesItAppendsTo) {
  const Markup a = el("polygon");
  const Markup seq = a + el("line");
  EXPECT_EQ(kind(seq), Kind::Sequence);
  EXPECT_EQ(name(first(seq)), "polygon");
  EXPECT_EQ(name(second(seq)), "line");
  // Adding the empty markup on either side must give back the other operand and not wrap it in a
  // sequence.
  EXPECT_EQ(kind(Markup() + a), Kind::Element);
  EXPECT_EQ(name(a + Markup()), "polygon");
}

TEST(Markup, AttributeTextFindsTheValueAsWritten) {
  const Markup m = el("polygon", {{"points", "1,2 3,4"}, {"fill", "a\"b"}, {"s", "x"}});
  // The space inside the value of "points" must not be taken for the start of another attribute.
  EXPECT_EQ(attributeText(m, "points"), "1,2 3,4");
  EXPECT_EQ(attributeText(m, "fill"), "a&quot;b");
  EXPECT_EQ(attributeText(m, "s"), "x");
  EXPECT_EQ(attributeText(m, "stroke"), "");
  // The quote inside the value is written as &quot;, so the value cannot pass for an attribute
  // named "s".
  EXPECT_EQ(attributeText(el("g", {{"a", "s=\"x"}}), "s"), "");
  EXPECT_EQ(attributeText(Markup::text("t"), "points"), "");
}

TEST(Markup, CachedTreeWritesItsTextAsOneSharedPiece) {
  const Markup picture = el("svg", {{"width", "2"}}, el("polygon")).cached();
  const Markup page = el("body", {}, el("br") + picture + el("br"));
  Body first;
  Body second;
  write(page, Mode::Body, first);
  write(page, Mode::Body, second);
  const std::string expected = "<body><br><svg width=\"2\"><polygon /></svg><br></body>";
  EXPECT_EQ(first.str(), expected);
  // The three pieces are the text before the picture, the shared picture and the text after it.
  ASSERT_EQ(first.pieces().size(), 3u);
  EXPECT_TRUE(first.pieces()[1].isShared());
  // Both bodies refer to the same cached bytes.
  EXPECT_EQ(first.pieces()[1].view().data(), second.pieces()[1].view().data());
  EXPECT_EQ(toString(page), expected);
}

TEST(Markup, CachedTreeWithControlsIsRewrittenForKeepControlsMode) {
  // The cached text is "a", without the control character, so KeepControls has to walk the kept
  // tree to bring it back.
  const Markup m = Markup::text("a\x01").cached();
  EXPECT_EQ(toString(m, Mode::Body), "a");
  EXPECT_EQ(toString(m, Mode::KeepControls), "a\x01");
}

TEST(Markup, LongAppendedSequenceWritesAndFreesWithoutRecursion) {
  // Deep enough to overflow the call stack if writing or destroying recursed per node.
  constexpr int kCount = 1'000'000;
  Markup m;
  // Each step puts the whole earlier sequence in `first`, so the tree grows one level deeper per
  // element. The text comes to 1,000,000 times 8 bytes.
  for (int i = 0; i < kCount; ++i) m = m + el("line");
  const std::string text = toString(m);
  EXPECT_EQ(text.size(), kCount * std::string("<line />").size());
  // Dropping the last handle here makes the release of the whole chain part of the test.
  m = Markup();
}

TEST(Markup, DeeplyNestedGroupsWriteAndFreeWithoutRecursion) {
  constexpr int kDepth = 200'000;
  Markup m = el("polygon");
  // Here the depth comes from children instead of sequences. The expected size is 200,000 * 7 + 11
  // = 1,400,011 bytes.
  for (int i = 0; i < kDepth; ++i) m = el("g", {}, m);
  const std::string text = toString(m);
  EXPECT_EQ(text.size(),
            kDepth * std::string("<g></g>").size() + std::string("<polygon />").size());
  EXPECT_EQ(text.substr(0, 6), "<g><g>");
}

}  // namespace
