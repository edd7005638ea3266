#pragma once

#include <memory>
#include <string>

#include "platform/markup.hpp"

namespace platform::markup {

// One node of a markup tree. Nodes are made once and never changed; only the destructor
// takes the child links apart, so that a chain of thousands of nodes is freed in a loop.
// A sequence node is just this part; elements, texts and kept trees carry more (below),
// so the many sequence nodes of a long drawing stay small.
class Node {
 public:
  using Ptr = std::shared_ptr<const Node>;

  Node(Markup::Kind k, Ptr first, Ptr second) : kind(k), a(std::move(first)), b(std::move(second)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  static const Ptr& of(const Markup& m) { return m.node_; }

  const Markup::Kind kind;
  // Element: a = children. Sequence: a, then b. Kept: a = the tree.
  mutable Ptr a;
  mutable Ptr b;
  // How many bytes the subtree writes in Keep mode (Body mode writes at most as many), so
  // a writer can reserve its buffer once.
  std::size_t size = 0;
};

// An element or a text.
class WrittenNode : public Node {
 public:
  WrittenNode(Markup::Kind k, std::string n, std::string w, bool c, Ptr children)
      : Node(k, std::move(children), nullptr), name(std::move(n)), written(std::move(w)),
        controls(c) {}

  // Element: the name; Text: the text as given.
  const std::string name;
  // What the writer puts out, escaped once when the node is made. Element: the start tag
  // without its closing ">" or " />"; Text: the text.
  const std::string written;
  // Whether `written` holds control characters that the Body mode drops.
  const bool controls;
};

// A tree with its text for a response body, written once.
class KeptNode : public Node {
 public:
  KeptNode(Ptr tree, std::shared_ptr<const std::string> t, bool both)
      : Node(Markup::Kind::Kept, std::move(tree), nullptr), text(std::move(t)), servesBoth(both) {}

  const std::shared_ptr<const std::string> text;
  // Whether the Keep mode writes the same bytes as the Body mode's `text`.
  const bool servesBoth;
};

inline const WrittenNode& written(const Node& n) { return static_cast<const WrittenNode&>(n); }
inline const KeptNode& kept(const Node& n) { return static_cast<const KeptNode&>(n); }

}  // namespace platform::markup
