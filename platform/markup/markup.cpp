#include "platform/markup.hpp"

#include <algorithm>

#include "escape.hpp"
#include "node.hpp"

namespace platform::markup {


Node::~Node() {
  if (!a && !b) return;
  // Unlink every child that only this node holds before it dies, so no destructor below
  // has children left to recurse into.
  std::vector<Ptr> pending;
  if (a) pending.push_back(std::move(a));
  if (b) pending.push_back(std::move(b));
  while (!pending.empty()) {
    Ptr n = std::move(pending.back());
    pending.pop_back();
    if (n.use_count() == 1) {
      if (n->a) pending.push_back(std::move(n->a));
      if (n->b) pending.push_back(std::move(n->b));
    }
  }
}

Markup Markup::text(std::string text) {
  std::string written;
  written.reserve(text.size());
  const bool controls = appendEscaped(written, text);
  auto node = std::make_shared<WrittenNode>(Kind::Text, std::move(text), std::move(written),
                                            controls, nullptr);
  node->size = node->written.size();
  return Markup(std::move(node));
}

StartTag::StartTag(std::string name, std::size_t reserve) : name_(std::move(name)) {
  text_.reserve(std::max(reserve, name_.size() + 1));
  text_.push_back('<');
  text_.append(name_);
}

StartTag& StartTag::attribute(std::string_view name, std::string_view value) {
  text_.reserve(text_.size() + name.size() + value.size() + 4);
  text_.push_back(' ');
  text_.append(name);
  text_.append("=\"");
  controls_ |= appendEscaped(text_, value);
  text_.push_back('"');
  return *this;
}

Markup Markup::element(std::string name, std::vector<Attribute> attributes, Markup children) {
  std::size_t size = name.size() + 1;
  for (const Attribute& a : attributes) size += a.name.size() + a.value.size() + 4;
  StartTag tag(std::move(name), size);
  for (const Attribute& a : attributes) tag.attribute(a.name, a.value);
  return element(std::move(tag), std::move(children));
}

Markup Markup::element(StartTag tag, Markup children) {
  // The start tag was escaped as it was built; writing the element later is one copy of it.
  auto node = std::make_shared<WrittenNode>(Kind::Element, std::move(tag.name_),
                                            std::move(tag.text_), tag.controls_,
                                            std::move(children.node_));
  // The longest ending: "</name>" (void elements end in ">" or " />").
  node->size = node->written.size() + node->name.size() + 3 + (node->a ? node->a->size : 0);
  return Markup(std::move(node));
}

Markup Markup::doctype() {
  static const Markup kDoctype = [] {
    auto node = std::make_shared<Node>(Kind::Doctype, nullptr, nullptr);
    node->size = std::string_view("<!DOCTYPE HTML>\n").size();
    return Markup(std::move(node));
  }();
  return kDoctype;
}

Markup operator+(Markup a, Markup b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const std::size_t size = a.node_->size + b.node_->size;
  auto node = std::make_shared<Node>(Markup::Kind::Sequence, std::move(a.node_), std::move(b.node_));
  node->size = size;
  return Markup(std::move(node));
}

Markup::Kind Markup::kind() const { return node_ ? node_->kind : Kind::Empty; }

std::string_view Markup::name() const {
  return kind() == Kind::Element ? std::string_view(written(*node_).name) : std::string_view();
}

std::string_view Markup::attributeText(std::string_view name) const {
  if (kind() != Kind::Element) return {};
  const std::string_view tag = written(*node_).written;
  // Values are escaped in the tag, so the first '"' after the opening one ends the value.
  for (std::size_t at = tag.find(' '); at != std::string_view::npos; at = tag.find(' ', at + 1)) {
    const std::string_view rest = tag.substr(at + 1);
    if (rest.size() > name.size() + 1 && rest.substr(0, name.size()) == name &&
        rest.substr(name.size(), 2) == "=\"") {
      const std::string_view value = rest.substr(name.size() + 2);
      return value.substr(0, value.find('"'));
    }
    at = tag.find('"', tag.find('"', at) + 1);  // skip past this attribute's value
    if (at == std::string_view::npos) break;
  }
  return {};
}

Markup Markup::children() const {
  const Kind k = kind();
  return (k == Kind::Element || k == Kind::Kept) ? Markup(node_->a) : Markup();
}

std::string_view Markup::textValue() const {
  return kind() == Kind::Text ? std::string_view(written(*node_).name) : std::string_view();
}

Markup Markup::first() const { return kind() == Kind::Sequence ? Markup(node_->a) : Markup(); }
Markup Markup::second() const { return kind() == Kind::Sequence ? Markup(node_->b) : Markup(); }

Markup Markup::kept() const {
  if (kind() == Kind::Kept || isEmpty()) return *this;
  std::string text = toString(*this, Mode::Keep);
  // Most trees hold no control character, and then one text serves both modes.
  bool controls = false;
  for (const char c : text) controls |= kClasses[static_cast<unsigned char>(c)] == kControl;
  auto keptText =
      std::make_shared<const std::string>(controls ? toString(*this, Mode::Body) : std::move(text));
  auto node = std::make_shared<KeptNode>(node_, std::move(keptText), !controls);
  node->size = node_->size;  // Keep mode may write the tree itself
  return Markup(std::move(node));
}

}  // namespace platform::markup
