#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/markup.hpp"

namespace platform::markup {

// One node of a markup tree. Nodes are made once and never changed; only the destructor
// takes the child links apart, so that a chain of thousands of nodes is freed in a loop.
class Node {
 public:
  using Ptr = std::shared_ptr<const Node>;

  Node(Markup::Kind k, std::string n, std::string w, Ptr first, Ptr second)
      : kind(k), name(std::move(n)), written(std::move(w)), a(std::move(first)),
        b(std::move(second)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  static const Ptr& of(const Markup& m) { return m.node_; }
  static Markup wrap(Ptr p) { return Markup(std::move(p)); }

  const Markup::Kind kind;
  // Element: the name; Text: the text as given.
  const std::string name;
  // What the writer puts out, escaped once when the node is made. Element: the start tag
  // without its closing ">" or " />"; Text: the text.
  const std::string written;
  // Whether `written` holds control characters that the Body mode drops.
  bool controls = false;
  // How many bytes the subtree writes in Keep mode (Body mode writes at most as many), so
  // a writer can reserve its buffer once.
  std::size_t size = 0;
  // Element: a = children. Sequence: a, then b. Kept: a = the tree.
  mutable Ptr a;
  mutable Ptr b;
  // Kept: the tree's text in Body mode, and whether Keep mode writes the same bytes.
  std::shared_ptr<const std::string> keptText;
  bool keptTextServesBoth = false;
};

}  // namespace platform::markup
