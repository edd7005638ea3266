// Request targets through query splitting, percent-decoding and UTF-8 decoding, the way the
// page handler takes them apart. Each input is used twice. As a target itself, its pairs must
// keep the properties every split has: one pair per segment, a value exactly where the
// segment has "=", and pairs that come back unchanged when written out again. As a recipe, it
// builds a target from chosen pairs, each byte written plainly, as an escape in either case,
// as "+" for a blank or next to a "%" that starts no escape, and the target must split into
// exactly those pairs. Decoded keys and values must then be valid UTF-8.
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

constexpr std::string_view kLowerHex = "0123456789abcdef";
constexpr std::string_view kUpperHex = "0123456789ABCDEF";

bool isHex(char c) {
  return kLowerHex.find(c) != std::string_view::npos || kUpperHex.find(c) != std::string_view::npos;
}

bool isSeparator(char c) {
  return c == '&' || c == ';';
}

// The bytes of the query, cut at every separator.
std::vector<std::string_view> segmentsOf(std::string_view query) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= query.size(); ++i) {
    if (i == query.size() || isSeparator(query[i])) {
      segments.push_back(query.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

void appendEscape(std::string& out, char c, std::string_view digits) {
  const auto b = static_cast<unsigned char>(c);
  out.push_back('%');
  out.push_back(digits[b >> 4]);
  out.push_back(digits[b & 15]);
}

// A query that holds exactly `pairs`: every byte escaped, the separators alternating.
std::string joined(const std::vector<QueryPair>& pairs) {
  std::string target = "/?";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) target.push_back(i % 2 ? '&' : ';');
    for (const char c : pairs[i].key) appendEscape(target, c, kUpperHex);
    if (!pairs[i].value) continue;
    target.push_back('=');
    for (const char c : *pairs[i].value) appendEscape(target, c, kLowerHex);
  }
  return target;
}

std::size_t countOf(std::string_view s, char c) {
  std::size_t n = 0;
  for (const char x : s) n += x == c;
  return n;
}

// What holds for the decoding of any part of a segment, whatever its bytes.
void checkPart(std::string_view target, std::string_view raw, const std::string& decoded) {
  if (raw.find_first_of("%+") == std::string_view::npos && decoded != raw) {
    fail(target, "a part without '%' or '+' changed by decoding");
  }
  // Each escape takes three bytes to one; nothing else changes the length.
  if (decoded.size() > raw.size() || decoded.size() + 2 * countOf(raw, '%') < raw.size()) {
    fail(target, "decoded length out of reach of the escapes");
  }
  if (countOf(decoded, ' ') < countOf(raw, '+') + countOf(raw, ' ')) {
    fail(target, "a '+' not decoded to a blank");
  }
}

void checkAnyTarget(std::string_view target, const std::vector<QueryPair>& pairs) {
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) {
    if (!pairs.empty()) fail(target, "pairs without a query");
    return;
  }
  const std::vector<std::string_view> segments = segmentsOf(target.substr(mark + 1));
  if (pairs.size() != segments.size()) fail(target, "not one pair per segment");
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto eq = segments[i].find('=');
    if (pairs[i].value.has_value() != (eq != std::string_view::npos)) {
      fail(target, "a value where the segment has no '=', or none where it has one");
    }
    checkPart(target, segments[i].substr(0, eq), pairs[i].key);
    if (pairs[i].value) checkPart(target, segments[i].substr(eq + 1), *pairs[i].value);
  }
  if (platform::http::splitQuery(joined(pairs)) != pairs) {
    fail(target, "pairs written out again split differently");
  }
}

// The fuzzer's bytes, taken one at a time; zeros once they run out.
class Recipe {
 public:
  explicit Recipe(std::string_view bytes) : rest_(bytes) {}
  unsigned char next() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }

 private:
  std::string_view rest_;
};

// Bytes that would not stand for themselves if written plainly.
bool isSpecial(char c, bool inKey) {
  return c == '%' || c == '+' || isSeparator(c) || (inKey && c == '=');
}

// Appends a key or value made from the recipe to `target`, and what it decodes to to `out`.
void appendPart(Recipe& r, bool inKey, std::string& target, std::string& out) {
  const int tokens = r.next() % 16;
  for (int t = 0; t < tokens; ++t) {
    const unsigned char how = r.next();
    const char c = static_cast<char>(r.next());
    switch (how % 4) {
      case 0:
        if (!isSpecial(c, inKey)) {
          target.push_back(c);
          out.push_back(c);
          break;
        }
        [[fallthrough]];
      case 1:
        appendEscape(target, c, how & 4 ? kUpperHex : kLowerHex);
        out.push_back(c);
        break;
      case 2:
        target.push_back('+');
        out.push_back(' ');
        break;
      default: {
        // A "%" with at most one hex digit after it stays as it is.
        std::string stays = "%";
        if (how & 4) stays.push_back(kLowerHex[static_cast<unsigned char>(c) & 15]);
        const bool last = t + 1 == tokens;
        if (!last || (how & 8)) {
          const char after = static_cast<char>(r.next());
          stays.push_back(isHex(after) || isSpecial(after, inKey) ? 'x' : after);
        }
        target.append(stays);
        out.append(stays);
        break;
      }
    }
  }
}

void checkBuiltTarget(Recipe r) {
  std::string target = "/";
  for (int n = r.next() % 4; n > 0; --n) {
    const char c = static_cast<char>(r.next());
    target.push_back(c == '?' ? '/' : c);  // "&", "=" or "%" before the "?" mean nothing
  }
  std::vector<QueryPair> expected;
  if (r.next() % 16 != 0) {
    target.push_back('?');
    for (int n = 1 + r.next() % 16; n > 0; --n) {
      if (!expected.empty()) target.push_back(r.next() & 1 ? ';' : '&');
      QueryPair& p = expected.emplace_back();
      appendPart(r, true, target, p.key);
      switch (r.next() % 3) {
        case 0:
          break;  // "k": no value
        case 1:
          target.push_back('=');  // "k=": the empty value
          p.value.emplace();
          break;
        default:
          target.push_back('=');
          appendPart(r, false, target, p.value.emplace());
          break;
      }
    }
  }
  if (platform::http::splitQuery(target) != expected) fail(target, "not the pairs it was built of");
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
  checkAnyTarget(target, pairs);
  checkBuiltTarget(Recipe(target));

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
