#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/markup/markup.hpp"

namespace platform::markup {

enum class Kind : std::uint8_t { Text, Element, Sequence, Doctype, Cached };

// One node of a markup tree; the empty markup has none. Nodes are made once and never
// changed; only the destructors take the subtree links apart (hence `mutable`), so that a
// chain of thousands of nodes is freed in a loop. Each kind carries only its own fields, so
// the many sequence nodes of a long drawing stay small.
class Node {
 public:
  using Ptr = std::shared_ptr<const Node>;

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static const Ptr& of(const Markup& m) { return m.node_; }
  static Markup markup(Ptr node) { return Markup(std::move(node)); }

  const Kind kind;
  // How many bytes the subtree writes in KeepControls mode (Body mode writes at most as
  // many), so a writer can reserve its buffer once.
  const std::size_t size;

 protected:
  Node(Kind k, std::size_t s) : kind(k), size(s) {}
  ~Node() = default;
  // Frees the subtrees that only `*this` holds without recursing; for the destructors of
  // the kinds that have subtrees.
  void releaseSubtrees() const;
};

class TextNode : public Node {
 public:
  TextNode(std::string t, std::string e, bool c)
      : Node(Kind::Text, e.size()), text(std::move(t)), escaped(std::move(e)), controls(c) {}

  const std::string text;     // as given
  const std::string escaped;  // as written, escaped once when the node is made
  // Whether `escaped` holds control characters that the Body mode drops.
  const bool controls;
};

class ElementNode : public Node {
 public:
  ElementNode(std::string n, std::string t, bool c, Ptr ch, std::size_t s)
      : Node(Kind::Element, s),
        name(std::move(n)),
        startTag(std::move(t)),
        controls(c),
        children(std::move(ch)) {}
  ~ElementNode() { releaseSubtrees(); }

  const std::string name;
  // The start tag without its closing ">" or " />", escaped once when the node is made.
  const std::string startTag;
  // Whether `startTag` holds control characters that the Body mode drops.
  const bool controls;
  mutable Ptr children;

 private:
  // Keeps an element's allocation (node and shared count) above 128 bytes, out of glibc's
  // fast bins: a freed picture's many elements left there make the allocations of the next
  // tree built markedly slower.
  [[maybe_unused]] char outOfFastBins_[16] = {};
};

// `first` written, then `second`.
class SequenceNode : public Node {
 public:
  SequenceNode(Ptr f, Ptr s, std::size_t n)
      : Node(Kind::Sequence, n), first(std::move(f)), second(std::move(s)) {}
  ~SequenceNode() { releaseSubtrees(); }

  mutable Ptr first;
  mutable Ptr second;
};

class DoctypeNode : public Node {
 public:
  static constexpr std::string_view kText = "<!DOCTYPE HTML>\n";
  DoctypeNode() : Node(Kind::Doctype, kText.size()) {}
};

// A tree with its text for a response body, written once.
class CachedNode : public Node {
 public:
  // The size is the tree's: KeepControls mode may write the tree itself.
  CachedNode(Ptr t, std::shared_ptr<const std::string> body, bool both)
      : Node(Kind::Cached, t->size),
        tree(std::move(t)),
        bodyText(std::move(body)),
        servesBoth(both) {}
  ~CachedNode() { releaseSubtrees(); }

  mutable Ptr tree;
  // What the Body mode writes for `tree`.
  const std::shared_ptr<const std::string> bodyText;
  // Whether the KeepControls mode writes the same bytes as `bodyText`.
  const bool servesBoth;
};

inline const TextNode& asText(const Node& n) {
  return static_cast<const TextNode&>(n);
}
inline const ElementNode& asElement(const Node& n) {
  return static_cast<const ElementNode&>(n);
}
inline const SequenceNode& asSequence(const Node& n) {
  return static_cast<const SequenceNode&>(n);
}
inline const CachedNode& asCached(const Node& n) {
  return static_cast<const CachedNode&>(n);
}

}  // namespace platform::markup
