#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/body/body.hpp"

namespace platform::markup {

struct Attribute {
  std::string name;
  std::string value;
};

class Node;

// The start tag of an element being made: its name and its attributes in the order
// attached, each value escaped as it is attached. A copy can be extended with more
// attributes, so a fixed part is escaped once and shared by the elements made from it.
class StartTag {
 public:
  explicit StartTag(std::string name, std::size_t reserve = 0);
  StartTag& attribute(std::string_view name, std::string_view value);

 private:
  friend class Markup;
  std::string name_;
  std::string text_;
  bool controls_ = false;
};

// An immutable markup tree: an element (name, attributes in the order attached, children),
// a text, a sequence of two markups, or the empty markup. A `Markup` is a handle to a
// shared node, so copying one and appending to one are O(1): `a + b` makes one sequence
// node over the two and copies nothing. Trees may be arbitrarily deep or long; writing and
// destroying them never recurse.
class Markup {
 public:
  Markup() = default;  // the empty markup

  static Markup text(std::string text);
  static Markup element(std::string name, std::vector<Attribute> attributes, Markup children = {});
  static Markup element(StartTag tag, Markup children = {});
  // The HTML document type line, written verbatim: "<!DOCTYPE HTML>" and a line feed.
  static Markup doctype();

  // Sequence: `a` written first, `b` directly after it.
  friend Markup operator+(Markup a, Markup b);

  // The same tree, with its text for a response body written once now and cached, so that
  // every later write refers to that text instead of writing the tree again.
  Markup cached() const;

 private:
  friend class Node;
  explicit Markup(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// How text is written. `Body`, for an HTTP body, drops the control characters other than
// tab, line feed and carriage return, and 0x7F; `KeepControls` writes every character as
// it is.
enum class Mode { KeepControls, Body };

// Appends the text of `m` to `out`; cached texts go in as shared pieces.
void write(const Markup& m, Mode mode, platform::body::Body& out);
// The text of `m` as one string.
std::string toString(const Markup& m, Mode mode = Mode::KeepControls);

}  // namespace platform::markup
