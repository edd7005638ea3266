/*
 * Splits the query of a request target into decoded key and value pairs. splitQueryInto cuts the
 * raw text at separators first and decodes each piece afterwards, so an encoded %26 or %3D ends up
 * as data and does not split anything.
 */
#include "platform/http/query.hpp"

namespace platform::http {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 &&
               hexValue(in[i + 2]) >= 0) {
      // For %4a, 4 * 16 + 10 gives 74, the letter J.
      out.push_back(static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void splitQueryInto(std::string_view target, std::vector<QueryPair>& out) {
  out.clear();
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return;
  std::string_view rest = target.substr(mark + 1);
  while (true) {
    const auto end = rest.find_first_of("&;");
    const std::string_view segment = rest.substr(0, end);
    const auto eq = segment.find('=');
    if (eq == std::string_view::npos) {
      out.push_back({decode(segment), std::nullopt});
    } else {
      out.push_back({decode(segment.substr(0, eq)), decode(segment.substr(eq + 1))});
    }
    // Checked after the push, so a trailing separator yields one more empty segment: a& gives a
    // and then an empty key.
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
}

std::vector<QueryPair> splitQuery(std::string_view target) {
  std::vector<QueryPair> out;
  splitQueryInto(target, out);
  return out;
}

}  // namespace platform::http
