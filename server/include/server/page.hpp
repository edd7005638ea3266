#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/page_template.hpp"

namespace Server {

// A query pair decoded to text (valid UTF-8): a key and an optional value.
struct DecodedPair {
  std::string key;
  std::optional<std::string> value;
};
using DecodedQuery = std::vector<DecodedPair>;

// The page for a query: the picture that the first "example" pair names ("ex1", "ex2",
// "ex4", "ex5" or "ex6", exactly), otherwise the prompt.
MarkupTree page(const DecodedQuery& query);

// The content for a query, as `page` chooses it.
MarkupTree content(const DecodedQuery& query);

}  // namespace Server
