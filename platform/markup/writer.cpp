/*
 * Turns a markup tree into text by walking it with an explicit stack. Popping an item either
 * writes a closing tag or visits a node, which appends its text and pushes what has to come after
 * it. With a body as target, plain text gathers in a string that is handed over before each shared
 * piece and once more at the end. Without a body, everything ends up in that one string.
 */
#include <string>
#include <string_view>
#include <vector>

#include "escape.hpp"
#include "node.hpp"
#include "platform/markup/markup.hpp"

namespace platform::markup {

namespace {

bool isHtmlVoid(std::string_view name) {
  return name == "br" || name == "input";
}
bool isSvgVoid(std::string_view name) {
  return name == "polygon" || name == "line";
}

// Writes a tree into a string, or into a body whose cached texts go in as shared pieces.
// The walk keeps its own stack, so neither depth nor length of the tree touches the
// call stack.
class Writer {
 public:
  Writer(Mode mode, std::string& out, platform::body::Body* body)
      : keepControls_(mode == Mode::KeepControls), out_(&out), body_(body) {}

  void run(const Node* root) {
    if (root) stack_.push_back({root, {}});
    while (!stack_.empty()) {
      // The item is copied out before the pop, because visiting pushes onto the same vector.
      const Item item = stack_.back();
      stack_.pop_back();
      if (!item.node) {
        out_->append("</").append(item.close).push_back('>');
        continue;
      }
      visit(*item.node);
    }
  }

 private:
  struct Item {
    const Node* node;  // null: close the element named `close`
    // A view of the name in the element's node, which the tree being written keeps alive during
    // the walk.
    std::string_view close;
  };

  void visit(const Node& n) {
    switch (n.kind) {
      case Kind::Text:
        writeEscaped(asText(n).escaped, asText(n).controls);
        break;
      case Kind::Doctype:
        out_->append(DoctypeNode::kText);
        break;
      case Kind::Sequence:
        // The stack is last in, first out, so `second` is pushed first and written last.
        if (asSequence(n).second) stack_.push_back({asSequence(n).second.get(), {}});
        if (asSequence(n).first) stack_.push_back({asSequence(n).first.get(), {}});
        break;
      case Kind::Element:
        element(asElement(n));
        break;
      case Kind::Cached:
        cachedTree(asCached(n));
        break;
    }
  }

  void writeEscaped(const std::string& escaped, bool controls) {
    if (controls && !keepControls_) {
      appendWithoutControls(*out_, escaped);
    } else {
      out_->append(escaped);
    }
  }

  void element(const ElementNode& n) {
    writeEscaped(n.startTag, n.controls);
    // The short forms apply just to elements without children; a "br" given children is written
    // with an end tag.
    if (!n.children && isHtmlVoid(n.name)) {
      out_->push_back('>');
    } else if (!n.children && isSvgVoid(n.name)) {
      out_->append(" />");
    } else {
      out_->push_back('>');
      // The closing item goes below the children, so it is popped after everything they push.
      stack_.push_back({nullptr, n.name});
      if (n.children) stack_.push_back({n.children.get(), {}});
    }
  }

  void cachedTree(const CachedNode& n) {
    // The cached text lacks the control characters in this case, so the tree itself is walked.
    if (keepControls_ && !n.servesBoth) {
      stack_.push_back({n.tree.get(), {}});
    } else if (body_) {
      // The text gathered so far comes before the cached piece and must enter the body first. A
      // moved-from string has an unspecified value, hence the clear before it is used again.
      body_->appendOwned(std::move(*out_));
      out_->clear();
      body_->appendShared(n.bodyText);
    } else {
      out_->append(*n.bodyText);
    }
  }

  bool keepControls_;
  std::string* out_;
  platform::body::Body* body_;
  std::vector<Item> stack_;
};

}  // namespace

void write(const Markup& m, Mode mode, platform::body::Body& out) {
  std::string text;
  Writer(mode, text, &out).run(Node::of(m).get());
  // Hands over what was written after the last shared piece, or the whole text if there was none.
  out.appendOwned(std::move(text));
}

std::string toString(const Markup& m, Mode mode) {
  std::string out;
  if (const auto& root = Node::of(m)) out.reserve(root->size);
  Writer(mode, out, nullptr).run(Node::of(m).get());
  return out;
}

}  // namespace platform::markup
