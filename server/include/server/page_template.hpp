#pragma once

#include "platform/markup/markup.hpp"

namespace Server {

using MarkupTree = platform::markup::Markup;

// The one HTML page: title "Graphics Examples", heading "Example", the content, and the
// form with the menu of examples. The content goes in as it is, as elements of the page.
MarkupTree mainPage(MarkupTree content);

}  // namespace Server
