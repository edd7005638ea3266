#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "node.hpp"
#include "platform/markup.hpp"

namespace platform::markup {

namespace {

enum : std::uint8_t { kPlain = 0, kEscape = 1, kControl = 2 };

constexpr std::array<std::uint8_t, 256> makeClasses() {
  std::array<std::uint8_t, 256> c{};
  for (int i = 0; i < 0x20; ++i) c[i] = kControl;
  c['\t'] = c['\n'] = c['\r'] = kPlain;
  c[0x7F] = kControl;
  c['<'] = c['>'] = c['&'] = c['"'] = c['\''] = kEscape;
  return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

std::string_view entity(char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: return "&#39;";
  }
}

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
    const Node* node;        // null: close the element named `close`
    std::string_view close;
  };

  void visit(const Node& n) {
    switch (n.kind) {
      case Markup::Kind::Empty:
        break;
      case Markup::Kind::Text:
        escaped(n.name);
        break;
      case Markup::Kind::Doctype:
        out_->append("<!DOCTYPE HTML>\n");
        break;
      case Markup::Kind::Sequence:
        if (n.b) stack_.push_back({n.b.get(), {}});
        if (n.a) stack_.push_back({n.a.get(), {}});
        break;
      case Markup::Kind::Element:
        element(n);
        break;
      case Markup::Kind::Kept:
        kept(n);
        break;
    }
  }

  void element(const Node& n) {
    out_->push_back('<');
    out_->append(n.name);
    for (const Attribute& a : n.attributes) {
      out_->push_back(' ');
      out_->append(a.name);
      out_->append("=\"");
      escaped(a.value);
      out_->push_back('"');
    }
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

  void kept(const Node& n) {
    const bool textFits = !keepControls_ || n.keptTextServesBoth;
    if (!textFits) {
      if (n.a) stack_.push_back({n.a.get(), {}});
    } else if (body_) {
      body_->appendOwned(std::move(*out_));
      out_->clear();
      body_->appendShared(n.keptText);
    } else {
      out_->append(*n.keptText);
    }
  }

  void escaped(std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end) {
      const char* run = p;
      while (p != end && kClasses[static_cast<unsigned char>(*p)] == kPlain) ++p;
      out_->append(run, static_cast<std::size_t>(p - run));
      if (p == end) break;
      const auto cls = kClasses[static_cast<unsigned char>(*p)];
      if (cls == kEscape) {
        out_->append(entity(*p));
      } else if (keepControls_) {
        out_->push_back(*p);
      }
      ++p;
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
  Writer(mode, out, nullptr).run(Node::of(m).get());
  return out;
}

}  // namespace platform::markup
