#pragma once

#include <string_view>

#include "platform/markup/markup.hpp"

// Looks into a markup tree, for tests only: the product code builds and writes trees but
// never takes one apart.
namespace platform::markup::structure {

enum class Kind { Empty, Text, Element, Sequence, Doctype, Cached };

Kind kind(const Markup& m);
bool isEmpty(const Markup& m);

// Parts of the node, for the kinds that have them (empty otherwise).
std::string_view name(const Markup& m);  // Element
// The value of the attribute `name` as it is written (escaped); empty when it has none.
std::string_view attributeText(const Markup& m, std::string_view name);  // Element
Markup children(const Markup& m);             // Element; Cached: the tree cached
std::string_view textValue(const Markup& m);  // Text, as given
Markup first(const Markup& m);                // Sequence
Markup second(const Markup& m);               // Sequence

}  // namespace platform::markup::structure
