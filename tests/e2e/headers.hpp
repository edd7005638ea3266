#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// One response head: the status line and the fields in the order they came.
struct Head {
  std::string statusLine;  // "HTTP/1.1 200 OK", "HTTP/2 200"
  std::vector<std::pair<std::string, std::string>> fields;

  int status() const;  // 0 when the status line does not parse
  // The value of the only field of this name (any case), nullopt when absent; the count
  // tells repeated fields apart.
  std::optional<std::string> field(std::string_view name) const;
  std::size_t count(std::string_view name) const;
};

// Parses a head in the wire form, "\r\n" between lines, ended by the blank line or the end
// of the text. When the text holds several heads (an interim 100 Continue), the last one.
Head parseHead(std::string_view text);

// Whether `date` is an IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"); its time since the
// epoch in seconds when it is.
std::optional<long long> parseImfFixdate(std::string_view date);

}  // namespace e2e
