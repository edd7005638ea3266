#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

// One key of a request's query with its value; both are raw bytes after percent-decoding,
// not checked for UTF-8. A segment without "=" has no value, "k=" has an empty one.
struct QueryPair {
  std::string key;
  std::optional<std::string> value;

  friend bool operator==(const QueryPair&, const QueryPair&) = default;
};

// The query of a request target: the text after its first "?", split at every "&" and ";".
// Every segment gives one pair in order, an empty one too (key "", no value), so "/?" has one
// pair and "/" none. "+" decodes to a blank and "%XY" to that byte; a "%" not followed by two
// hex digits stays as it is.
std::vector<QueryPair> splitQuery(std::string_view target);

// As splitQuery, into `out` (cleared first) so a connection can reuse its capacity.
void splitQueryInto(std::string_view target, std::vector<QueryPair>& out);

}  // namespace platform::http
