#include "platform/markup.hpp"

#include "node.hpp"

namespace platform::markup {

namespace {

const std::vector<Attribute> kNoAttributes;

std::shared_ptr<Node> make(Markup::Kind kind, std::string name = {},
                           std::vector<Attribute> attributes = {}, Node::Ptr a = nullptr,
                           Node::Ptr b = nullptr) {
  return std::make_shared<Node>(kind, std::move(name), std::move(attributes), std::move(a),
                                std::move(b));
}

}  // namespace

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

Markup Markup::text(std::string text) { return Markup(make(Kind::Text, std::move(text))); }

Markup Markup::element(std::string name, std::vector<Attribute> attributes, Markup children) {
  return Markup(make(Kind::Element, std::move(name), std::move(attributes),
                     std::move(children.node_)));
}

Markup Markup::doctype() {
  static const Markup kDoctype(make(Kind::Doctype));
  return kDoctype;
}

Markup operator+(Markup a, Markup b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Markup(make(Markup::Kind::Sequence, {}, {}, std::move(a.node_), std::move(b.node_)));
}

Markup::Kind Markup::kind() const { return node_ ? node_->kind : Kind::Empty; }

std::string_view Markup::name() const {
  return kind() == Kind::Element ? std::string_view(node_->name) : std::string_view();
}

const std::vector<Attribute>& Markup::attributes() const {
  return kind() == Kind::Element ? node_->attributes : kNoAttributes;
}

Markup Markup::children() const {
  const Kind k = kind();
  return (k == Kind::Element || k == Kind::Kept) ? Markup(node_->a) : Markup();
}

std::string_view Markup::textValue() const {
  return kind() == Kind::Text ? std::string_view(node_->name) : std::string_view();
}

Markup Markup::first() const { return kind() == Kind::Sequence ? Markup(node_->a) : Markup(); }
Markup Markup::second() const { return kind() == Kind::Sequence ? Markup(node_->b) : Markup(); }

Markup Markup::kept() const {
  if (kind() == Kind::Kept || isEmpty()) return *this;
  auto node = make(Kind::Kept, {}, {}, node_);
  std::string body = toString(*this, Mode::Body);
  node->keptTextServesBoth = body.size() == toString(*this, Mode::Keep).size();
  node->keptText = std::make_shared<const std::string>(std::move(body));
  return Markup(std::move(node));
}

}  // namespace platform::markup
