#pragma once

#include <string>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "platform/markup/structure.hpp"

namespace ExamplesDraw::testing {

using Draw::MarkupTree;
namespace structure = platform::markup::structure;

// A shape as it stands in a picture: its points, its fill colour and the transforms of
// the groups around it, outermost first.
struct Shape {
  std::string points;
  std::string fill;
  std::vector<std::string> transforms;
};

inline std::string attribute(const MarkupTree& element, std::string_view name) {
  return std::string(structure::attributeText(element, name));
}

struct Walk {
  std::vector<Shape> shapes;
  int groups = 0;
};

// Every polygon of the tree in document order; walks with its own stack, since a picture
// is a chain thousands of nodes long.
inline Walk walk(const MarkupTree& root) {
  Walk w;
  struct Item {
    MarkupTree node;
    std::vector<std::string> transforms;
  };
  std::vector<Item> stack{{root, {}}};
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    switch (structure::kind(item.node)) {
      case structure::Kind::Sequence:
        stack.push_back({structure::second(item.node), item.transforms});
        stack.push_back({structure::first(item.node), std::move(item.transforms)});
        break;
      case structure::Kind::Cached:
        stack.push_back({structure::children(item.node), std::move(item.transforms)});
        break;
      case structure::Kind::Element:
        if (structure::name(item.node) == "polygon") {
          w.shapes.push_back(
              {attribute(item.node, "points"), attribute(item.node, "fill"), item.transforms});
        } else {
          if (structure::name(item.node) == "g") {
            ++w.groups;
            item.transforms.push_back(attribute(item.node, "transform"));
          }
          stack.push_back({structure::children(item.node), std::move(item.transforms)});
        }
        break;
      default:
        break;
    }
  }
  return w;
}

// The polygons that a drawing draws when run from `from`.
inline std::vector<Shape> shapesOf(const Draw::Drawing<>& d,
                                   const Draw::Env& from = Draw::initEnv) {
  return walk(Draw::runForEnv(d, from).graphics()).shapes;
}

inline std::string rgb(int r, int g, int b) {
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

// The colour after k steps from black.
inline std::string stepColour(int k) {
  return rgb(7 * k % 256, 17 * k % 256, 23 * k % 256);
}

}  // namespace ExamplesDraw::testing
