// Request targets through query splitting, percent-decoding and UTF-8 decoding, the way the
// page handler takes them apart. The splitter is checked against a plain restatement of its
// contract, and the decoder against what UTF-8 text must be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/query.hpp"
#include "platform/text/utf8.hpp"

namespace {

using platform::http::QueryPair;

[[noreturn]] void fail(std::string_view target, const char* why) {
  std::fprintf(stderr, "target \"%.*s\": %s\n", static_cast<int>(target.size()), target.data(),
               why);
  std::abort();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::vector<QueryPair> expectedPairs(std::string_view target) {
  std::vector<QueryPair> pairs;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return pairs;
  std::string_view rest = target.substr(mark + 1);
  while (true) {
    const auto cut = rest.find_first_of("&;");
    const std::string_view segment = rest.substr(0, cut);
    const auto eq = segment.find('=');
    QueryPair& p = pairs.emplace_back();
    p.key = percentDecoded(segment.substr(0, eq));
    if (eq != std::string_view::npos) p.value = percentDecoded(segment.substr(eq + 1));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return pairs;
}

// Well-formed UTF-8 as RFC 3629 has it: shortest forms only, no surrogates, at most U+10FFFF.
bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

void checkDecoded(std::string_view target, const std::string& raw) {
  const std::string text = platform::text::decodeUtf8(raw);
  if (!isUtf8(text)) fail(target, "decoded text is not valid UTF-8");
  if (isUtf8(raw) && text != raw) fail(target, "valid UTF-8 changed by decoding");
  if (platform::text::decodeUtf8(text) != text) fail(target, "decoding is not idempotent");
  // Each input byte yields at most one U+FFFD (three bytes) or itself.
  if (text.size() > 3 * raw.size()) fail(target, "decoded text longer than 3 bytes per byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const std::vector<QueryPair> pairs = platform::http::splitQuery(target);
  if (pairs != expectedPairs(target)) fail(target, "pairs differ from the query's segments");

  // A reused vector, left holding a longer query's pairs, must give the same answer.
  std::vector<QueryPair> reused(pairs.size() + 3, QueryPair{"stale", "stale"});
  platform::http::splitQueryInto(target, reused);
  if (reused != pairs) fail(target, "splitQueryInto differs from splitQuery");

  for (const QueryPair& p : pairs) {
    checkDecoded(target, p.key);
    if (p.value) checkDecoded(target, *p.value);
  }
  return 0;
}
