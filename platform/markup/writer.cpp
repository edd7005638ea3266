#include <string>
#include <string_view>
#include <vector>

#include "escape.hpp"
#include "node.hpp"
#include "platform/markup.hpp"

namespace platform::markup {

namespace {

bool isHtmlVoid(std::string_view name) { return name == "br" || name == "input"; }
bool isSvgVoid(std::string_view name) { return name == "polygon" || name == "line"; }

// Writes a tree into a string, or into a body whose kept texts go in as shared pieces.
// The walk keeps its own stack, so neither depth nor length of the tree touches the
// call stack.
class Writer {
 public:
  Writer(Mode mode, std::string& out, platform::Body* body)
      : keepControls_(mode == Mode::Keep), out_(&out), body_(body) {}

  void run(const Node* root) {
    if (root) stack_.push_back({root, {}});
    while (!stack_.empty()) {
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
    std::string_view close;
  };

  void visit(const Node& n) {
    switch (n.kind) {
      case Markup::Kind::Empty:
        break;
      case Markup::Kind::Text:
        writeText(written(n));
        break;
      case Markup::Kind::Doctype:
        out_->append("<!DOCTYPE HTML>\n");
        break;
      case Markup::Kind::Sequence:
        if (n.b) stack_.push_back({n.b.get(), {}});
        if (n.a) stack_.push_back({n.a.get(), {}});
        break;
      case Markup::Kind::Element:
        element(written(n));
        break;
      case Markup::Kind::Kept:
        keptTree(kept(n));
        break;
    }
  }

  void writeText(const WrittenNode& n) {
    if (n.controls && !keepControls_) {
      appendWithoutControls(*out_, n.written);
    } else {
      out_->append(n.written);
    }
  }

  void element(const WrittenNode& n) {
    writeText(n);
    if (!n.a && isHtmlVoid(n.name)) {
      out_->push_back('>');
    } else if (!n.a && isSvgVoid(n.name)) {
      out_->append(" />");
    } else {
      out_->push_back('>');
      stack_.push_back({nullptr, n.name});
      if (n.a) stack_.push_back({n.a.get(), {}});
    }
  }

  void keptTree(const KeptNode& n) {
    if (keepControls_ && !n.servesBoth) {
      if (n.a) stack_.push_back({n.a.get(), {}});
    } else if (body_) {
      body_->appendOwned(std::move(*out_));
      out_->clear();
      body_->appendShared(n.text);
    } else {
      out_->append(*n.text);
    }
  }

  bool keepControls_;
  std::string* out_;
  platform::Body* body_;
  std::vector<Item> stack_;
};

}  // namespace

void write(const Markup& m, Mode mode, platform::Body& out) {
  std::string text;
  Writer(mode, text, &out).run(Node::of(m).get());
  out.appendOwned(std::move(text));
}

std::string toString(const Markup& m, Mode mode) {
  std::string out;
  if (const auto& root = Node::of(m)) out.reserve(root->size);
  Writer(mode, out, nullptr).run(Node::of(m).get());
  return out;
}

}  // namespace platform::markup
