/*
 * Reads the parts of a markup tree back out through its nodes. Each accessor checks the kind
 * before it casts a node, and gives an empty result when the kind does not fit. Returned handles
 * share the existing nodes, while returned views point into a node and are valid as long as some
 * handle keeps it alive.
 */
#include "platform/markup/structure.hpp"

#include "node.hpp"

namespace platform::markup::structure {

Kind kind(const Markup& m) {
  const Node* n = Node::of(m).get();
  // The empty markup has no node and so no kind of its own inside the tree; it gets one here.
  if (!n) return Kind::Empty;
  switch (n->kind) {
    case markup::Kind::Text:
      return Kind::Text;
    case markup::Kind::Element:
      return Kind::Element;
    case markup::Kind::Sequence:
      return Kind::Sequence;
    case markup::Kind::Doctype:
      return Kind::Doctype;
    case markup::Kind::Cached:
      return Kind::Cached;
  }
  return Kind::Empty;
}

bool isEmpty(const Markup& m) {
  return Node::of(m) == nullptr;
}

std::string_view name(const Markup& m) {
  return kind(m) == Kind::Element ? std::string_view(asElement(*Node::of(m)).name)
                                  : std::string_view();
}

// Searches the finished start tag, since the node does not keep its attributes as separate fields.
std::string_view attributeText(const Markup& m, std::string_view name) {
  if (kind(m) != Kind::Element) return {};
  const std::string_view tag = asElement(*Node::of(m)).startTag;
  // Values are escaped in the tag, so the first '"' after the opening one ends the value.
  for (std::size_t at = tag.find(' '); at != std::string_view::npos; at = tag.find(' ', at + 1)) {
    const std::string_view rest = tag.substr(at + 1);
    // Requiring =" right after the name keeps "s" from matching "stroke". The size check makes
    // sure those two characters exist.
    if (rest.size() > name.size() + 1 && rest.substr(0, name.size()) == name &&
        rest.substr(name.size(), 2) == "=\"") {
      const std::string_view value = rest.substr(name.size() + 2);
      return value.substr(0, value.find('"'));
    }
    // The inner find gives the opening quote and the outer one the closing quote, so spaces within
    // a value are passed over.
    at = tag.find('"', tag.find('"', at) + 1);  // skip past this attribute's value
    if (at == std::string_view::npos) break;
  }
  return {};
}

Markup children(const Markup& m) {
  switch (kind(m)) {
    case Kind::Element:
      return Node::markup(asElement(*Node::of(m)).children);
    case Kind::Cached:
      return Node::markup(asCached(*Node::of(m)).tree);
    default:
      return {};
  }
}

std::string_view textValue(const Markup& m) {
  return kind(m) == Kind::Text ? std::string_view(asText(*Node::of(m)).text) : std::string_view();
}

Markup first(const Markup& m) {
  return kind(m) == Kind::Sequence ? Node::markup(asSequence(*Node::of(m)).first) : Markup();
}

Markup second(const Markup& m) {
  return kind(m) == Kind::Sequence ? Node::markup(asSequence(*Node::of(m)).second) : Markup();
}

}  // namespace platform::markup::structure
