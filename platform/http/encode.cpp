/*
 * Turns a Response into a list of buffers for a gathered write. Text made here goes into the
 * caller's head string, while body pieces and the closing chunk are referenced in place. A chunked
 * body goes out as a single chunk, whatever its number of pieces.
 */
#include "encode.hpp"

#include <charconv>

#include <boost/beast/http/status.hpp>

#include "config.hpp"

namespace platform::http {
namespace {

// The leading CRLF ends the data chunk; an empty body has no such chunk and takes the shorter
// form.
constexpr std::string_view kLastChunkAfterData = "\r\n0\r\n\r\n";
constexpr std::string_view kLastChunkOnly = "0\r\n\r\n";

void appendNumber(std::string& s, std::size_t v, int base) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v, base);
  s.append(digits, r.ptr);
}

}  // namespace

void encodeHttp1(const Response& response, std::string_view date, const Http1Framing& framing,
                 std::string& head, std::vector<boost::asio::const_buffer>& out) {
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
  const Body& body = response.body;
  const bool withBody = !framing.headOnly;
  // A 300-byte body gives "12c". An empty body must skip this, as a size of 0 would already mark
  // the last chunk.
  if (withBody && framing.chunked && !body.empty()) {
    appendNumber(head, body.size(), 16);
    head.append("\r\n");
  }
  // Taken after the last append, since growing head could move its bytes and leave this buffer
  // dangling.
  out.emplace_back(head.data(), head.size());
  if (!withBody) return;
  for (const Body::Piece& piece : body.pieces()) {
    const std::string_view v = piece.view();
    if (!v.empty()) out.emplace_back(v.data(), v.size());
  }
  if (framing.chunked) {
    const std::string_view last = body.empty() ? kLastChunkOnly : kLastChunkAfterData;
    out.emplace_back(last.data(), last.size());
  }
}

}  // namespace platform::http
