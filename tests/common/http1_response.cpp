#include "http1_response.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <iterator>
#include <limits>

#include "connection.hpp"

namespace testcommon {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// Beast puts the trailer's fields after the header's in the one field list.
std::string fieldsFrom(const http::fields& fields, std::size_t first) {
  std::string text;
  for (auto it = std::next(fields.begin(), static_cast<std::ptrdiff_t>(first)); it != fields.end();
       ++it) {
    text.append(it->name_string()).append(": ").append(it->value()).append("\r\n");
  }
  return text;
}

}  // namespace

std::optional<Http1Response> readHttp1Response(Connection& connection,
                                               std::chrono::milliseconds timeout, bool headOnly) {
  const auto deadline = Clock::now() + timeout;
  http::response_parser<http::string_body> parser;
  // The tests judge what the server sends; the reader sets no size limit of its own.
  parser.header_limit(std::numeric_limits<std::uint32_t>::max());
  parser.body_limit(boost::none);
  parser.skip(headOnly);
  // One element at a time, so the header's field count is known before any trailer's.
  parser.eager(false);
  std::string& bytes = connection.buffer();
  std::size_t used = 0;  // of `bytes`, what the parser has taken
  std::optional<std::size_t> headerFields;
  bool closeDelimited = false;
  while (!parser.is_done()) {
    std::size_t taken = 0;
    if (used < bytes.size()) {
      boost::beast::error_code ec;
      taken = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
      if (ec && ec != http::error::need_more) return std::nullopt;
      used += taken;
    }
    if (!headerFields && parser.is_header_done()) {
      headerFields = static_cast<std::size_t>(
          std::distance(parser.get().base().begin(), parser.get().base().end()));
    }
    if (taken > 0 || parser.is_done()) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (connection.receiveSome(std::max(left, std::chrono::milliseconds(0)))) continue;
    if (!connection.closed()) return std::nullopt;
    boost::beast::error_code ec;
    parser.put_eof(ec);  // completes only a body that the end of the stream delimits
    if (ec) return std::nullopt;
    closeDelimited = true;
  }
  Http1Response r;
  r.wire = bytes.substr(0, used);
  bytes.erase(0, used);
  r.head = r.wire.substr(0, r.wire.find("\r\n\r\n") + 4);
  r.status = parser.get().result_int();
  r.trailer = fieldsFrom(parser.get().base(), headerFields.value_or(0));
  r.chunked = parser.chunked();
  r.closeDelimited = closeDelimited;
  r.body = std::move(parser.get().body());
  return r;
}

}  // namespace testcommon
