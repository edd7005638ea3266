/*
 * Builds markup trees and frees them without recursion. Text and attribute values are escaped when
 * their node or start tag is made, so writing a tree later mostly copies finished strings. Each
 * factory wraps a new shared node in a handle, and a null node stands for the empty markup.
 * Caching writes a tree once and keeps both that text and the tree.
 */
#include "platform/markup/markup.hpp"

#include <algorithm>
#include <vector>

#include "escape.hpp"
#include "node.hpp"

namespace platform::markup {

namespace {

// Moves the links of `n` onto `pending` and leaves them null; this works on a const node because
// the links are mutable.
void takeSubtrees(const Node& n, std::vector<Node::Ptr>& pending) {
  const auto take = [&pending](Node::Ptr& p) {
    if (p) pending.push_back(std::move(p));
  };
  switch (n.kind) {
    case Kind::Element:
      take(asElement(n).children);
      break;
    case Kind::Sequence:
      take(asSequence(n).first);
      take(asSequence(n).second);
      break;
    case Kind::Cached:
      take(asCached(n).tree);
      break;
    case Kind::Text:
    case Kind::Doctype:
      break;
  }
}

}  // namespace

void Node::releaseSubtrees() const {
  // Unlink every subtree that only this node holds before it dies, so no destructor below
  // has subtrees left to recurse into.
  std::vector<Ptr> pending;
  takeSubtrees(*this, pending);
  while (!pending.empty()) {
    Ptr n = std::move(pending.back());
    pending.pop_back();
    // A count of one means `n` is the last holder, so the node dies at the end of this pass and
    // its links must be taken first. A node held elsewhere keeps its subtrees and just loses one
    // reference.
    if (n.use_count() == 1) takeSubtrees(*n, pending);
  }
}

Markup Markup::text(std::string text) {
  std::string escaped;
  escaped.reserve(text.size());
  const bool controls = appendEscaped(escaped, text);
  return Markup(std::make_shared<TextNode>(std::move(text), std::move(escaped), controls));
}

// The tag is left without its closing bracket, because whether it ends in ">" or " />" depends on
// the children and is settled when it is written.
StartTag::StartTag(std::string name, std::size_t reserve) : name_(std::move(name)) {
  text_.reserve(std::max(reserve, name_.size() + 1));
  text_.push_back('<');
  text_.append(name_);
}

StartTag& StartTag::attribute(std::string_view name, std::string_view value) {
  // The 4 counts the space, the equals sign and two quotes; entities can still make the value
  // longer.
  text_.reserve(text_.size() + name.size() + value.size() + 4);
  text_.push_back(' ');
  text_.append(name);
  text_.append("=\"");
  controls_ |= appendEscaped(text_, value);
  text_.push_back('"');
  return *this;
}

Markup Markup::element(std::string name, std::vector<Attribute> attributes, Markup children) {
  // Name "a" with attribute b="c" gives 2 + 6 = 8, the length of <a b="c".
  std::size_t size = name.size() + 1;
  for (const Attribute& a : attributes) size += a.name.size() + a.value.size() + 4;
  StartTag tag(std::move(name), size);
  for (const Attribute& a : attributes) tag.attribute(a.name, a.value);
  return element(std::move(tag), std::move(children));
}

Markup Markup::element(StartTag tag, Markup children) {
  // The start tag was escaped as it was built; writing the element later is one copy of it.
  // The longest ending: "</name>" (void elements end in ">" or " />").
  const std::size_t size =
      tag.text_.size() + tag.name_.size() + 3 + (children.node_ ? children.node_->size : 0);
  // `size` is worked out beforehand because these moves empty the strings and the child link.
  return Markup(std::make_shared<ElementNode>(std::move(tag.name_), std::move(tag.text_),
                                              tag.controls_, std::move(children.node_), size));
}

Markup Markup::doctype() {
  static const Markup kDoctype(std::make_shared<DoctypeNode>());
  return kDoctype;
}

Markup operator+(Markup a, Markup b) {
  // An empty side adds no node, so a sequence made here has two non-null links.
  if (!a.node_) return b;
  if (!b.node_) return a;
  const std::size_t size = a.node_->size + b.node_->size;
  return Markup(std::make_shared<SequenceNode>(std::move(a.node_), std::move(b.node_), size));
}

Markup Markup::cached() const {
  if (!node_ || node_->kind == Kind::Cached) return *this;
  std::string text = toString(*this, Mode::KeepControls);
  // Most trees hold no control character, and then one text serves both modes.
  bool controls = false;
  for (const char c : text) controls |= kClasses[static_cast<unsigned char>(c)] == kControl;
  auto bodyText =
      std::make_shared<const std::string>(controls ? toString(*this, Mode::Body) : std::move(text));
  // For the text "a\x01", bodyText is "a" and the last argument is false, so KeepControls goes
  // back to the tree.
  return Markup(std::make_shared<CachedNode>(node_, std::move(bodyText), !controls));
}

}  // namespace platform::markup
