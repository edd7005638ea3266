/*
 * Checks a request's fields and body length as they arrive and settles on one verdict. addField()
 * sorts each field into pseudoField() or regularField(), endBlock() then looks for what is absent,
 * and addBody() and endRequest() hold the body against the declared length. What was seen in the
 * first block stays on record when beginTrailers() opens the second. Once a request is malformed,
 * nothing sets it back to fine.
 */
#include "http2_request.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <limits>

#include "config.hpp"

namespace platform::http {
namespace {

const std::uint8_t* bytes(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Only the first argument is folded, so the second must already be lower-case. The sizes are
// compared first because std::equal reads as many characters from both.
bool equalsIgnoringCase(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() &&
         std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
         });
}

std::optional<std::uint64_t> parseLength(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With n at 1844674407370955161, a further digit 5
    // gives exactly the 64-bit maximum and passes, while a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// RFC 3986 scheme: a letter, then letters, digits, "+", "-", ".".
bool validScheme(std::string_view s) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !letter(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

bool Http2Request::addField(std::string_view name, std::string_view value) {
  if (malformed()) return false;
  // The bounds first, before any byte of the field is looked at.
  listBytes_ += name.size() + value.size() + 32;
  if (listBytes_ > kHeaderLimit) return fail(Verdict::tooLarge);
  if (name.empty()) return fail();
  if (name[0] == ':') return pseudoField(name, value);
  // Pseudo-header fields have returned by now, so they weigh in the byte count but not in this
  // one.
  if (++fields_ > kMaxHeaderFields) return fail(Verdict::tooLarge);
  return regularField(name, value);
}

bool Http2Request::once(Seen what) {
  if (seen_ & what) return false;
  seen_ |= what;
  return true;
}

bool Http2Request::pseudoField(std::string_view name, std::string_view value) {
  // Pseudo-header fields come first, once each, only in the request's own block.
  if (trailers_ || regularSeen_ || value.empty()) return fail();
  if (name == ":method") {
    if (!once(kMethod) || !nghttp2_check_method(bytes(value), value.size())) return fail();
    method_ = value;
  } else if (name == ":path") {
    if (!once(kPath) || !nghttp2_check_path(bytes(value), value.size())) return fail();
    path_ = value;
  } else if (name == ":scheme") {
    if (!once(kScheme) || !validScheme(value)) return fail();
    scheme_ = value;
  } else if (name == ":authority") {
    if (!once(kAuthority) || !nghttp2_check_authority(bytes(value), value.size())) return fail();
  } else {
    return fail();  // :status, :protocol and anything unknown
  }
  return true;
}

bool Http2Request::regularField(std::string_view name, std::string_view value) {
  regularSeen_ = true;
  // Lower-case tokens only; values without NUL, CR, LF or white space at either end.
  if (!nghttp2_check_header_name(bytes(name), name.size()) ||
      !nghttp2_check_header_value_rfc9113(bytes(value), value.size())) {
    return fail();
  }
  // Fields that only HTTP/1 connections have, which HTTP/2 forbids.
  if (name == "connection" || name == "keep-alive" || name == "proxy-connection" ||
      name == "transfer-encoding" || name == "upgrade") {
    return fail();
  }
  if (name == "te" && !equalsIgnoringCase(value, "trailers")) return fail();
  if (name == "host") {
    if (trailers_ || !once(kHost) || value.empty() ||
        !nghttp2_check_authority(bytes(value), value.size())) {
      return fail();
    }
  }
  if (name == "content-length") {
    // A second content-length is refused even if it repeats the same value.
    if (trailers_ || contentLength_) return fail();
    contentLength_ = parseLength(value);
    if (!contentLength_) return fail();
  }
  return true;
}

void Http2Request::checkPseudoFields() {
  if (!(seen_ & kMethod)) return void(fail());
  if (method_ == "CONNECT") {
    // A tunnel names its authority only.
    if (!(seen_ & kAuthority) || (seen_ & (kScheme | kPath))) fail();
    return;
  }
  // A Host field can stand in for :authority, but one of the two must be there.
  if (!(seen_ & kScheme) || !(seen_ & kPath) || !(seen_ & (kAuthority | kHost))) {
    return void(fail());
  }
  // http and https targets are origin-form, or "*" for OPTIONS.
  const bool web = equalsIgnoringCase(scheme_, "http") || equalsIgnoringCase(scheme_, "https");
  // path_[0] exists because pseudoField() refuses empty values. "OPTIONS *" passes and "GET *"
  // fails; other schemes may have any path that nghttp2 accepted.
  if (web && path_[0] != '/' && !(path_ == "*" && method_ == "OPTIONS")) fail();
}

void Http2Request::endBlock(bool last) {
  if (malformed()) return;
  if (!trailers_) {
    checkPseudoFields();
  } else if (!last) {
    fail();  // trailers end the request
  }
  // A request that ends with its header block has no body, so a content-length of 0 passes here
  // and 5 fails.
  if (last) endRequest();
}

// Trailers get the full bounds afresh, so both counts restart. seen_ and contentLength_ are kept,
// since the body is still measured against the length declared in the first block.
void Http2Request::beginTrailers() {
  trailers_ = true;
  listBytes_ = 0;
  fields_ = 0;
}

void Http2Request::addBody(std::size_t n) {
  bodyBytes_ += n;
  // An excess is caught as it arrives; too few bytes can only be known in endRequest().
  if (contentLength_ && bodyBytes_ > *contentLength_) fail();
}

void Http2Request::endRequest() {
  if (contentLength_ && bodyBytes_ != *contentLength_) fail();
}

}  // namespace platform::http
