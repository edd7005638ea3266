/*
 * Lays an HTTP/1 response out as text around a body it doesn't copy. The whole body is one chunk:
 * the head ends with its size line, and http1BodyEnd gives the bytes that close it. Both calls
 * need the same body and framing, or the size line and the end disagree.
 */
#include "http1_encode.hpp"

#include <charconv>

#include <boost/beast/http/status.hpp>

#include "config.hpp"

namespace platform::http {
namespace {

// The leading CRLF ends the chunk's data; an empty body opened no chunk, so kLastChunkOnly has
// none.
constexpr std::string_view kLastChunkAfterData = "\r\n0\r\n\r\n";
constexpr std::string_view kLastChunkOnly = "0\r\n\r\n";

// 24 characters hold any 64-bit value, 20 digits at most in decimal.
void appendNumber(std::string& s, std::size_t v, int base) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v, base);
  s.append(digits, r.ptr);
}

}  // namespace

void encodeHttp1Head(const Response& response, std::string_view date, const Http1Framing& framing,
                     std::string& head) {
  head.clear();
  const auto reason =
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
  head.append("HTTP/1.1 ");
  appendNumber(head, response.status, 10);
  head.push_back(' ');
  head.append(reason.data(), reason.size());
  head.append("\r\nServer: ");
  head.append(kServerName);
  head.append("\r\nDate: ");
  head.append(date);
  head.append("\r\n");
  for (const Header& h : response.headers) {
    head.append(h.name);
    head.append(": ");
    head.append(h.value);
    head.append("\r\n");
  }
  if (framing.chunked) head.append("Transfer-Encoding: chunked\r\n");
  if (framing.close) head.append("Connection: close\r\n");
  head.append("\r\n");
  // A size of 0 would already be the last chunk, which http1BodyEnd writes.
  if (!framing.headOnly && framing.chunked && !response.body.empty()) {
    appendNumber(head, response.body.size(), 16);
    head.append("\r\n");
  }
}

std::string_view http1BodyEnd(const Body& body, const Http1Framing& framing) {
  if (framing.headOnly || !framing.chunked) return {};
  return body.empty() ? kLastChunkOnly : kLastChunkAfterData;
}

}  // namespace platform::http
