#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

namespace platform::http {

// What an HTTP/1 request must be beyond what Beast's parser checks. Every refusal is an HTTP
// parser error, which the session answers with 400 and a close.
using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

// A complete header section: at most kMaxHeaderFields fields; a Transfer-Encoding only when
// its last coding is chunked (Beast ignores any other, and the body would then be read as
// the next request); exactly one Host on HTTP/1.1, at most one on HTTP/1.0.
boost::beast::error_code checkHeader(const RequestParser& parser);

// The fields a message holds and their bytes as "name: value\r\n" lines. Beast adds the
// trailer's fields to the header's, so the trailer section is what the count grew by.
struct FieldsSize {
  std::size_t count = 0;
  std::size_t bytes = 0;
};
FieldsSize fieldsSize(const RequestParser& parser);
// The trailer section of a finished message whose header had `header`: the header's limits.
boost::beast::error_code checkTrailer(const RequestParser& parser, FieldsSize header);

// Beast takes a chunk-size line, and the last chunk with its trailer section, only when it
// is whole, and leaves the bytes of one begun in the buffer meanwhile. `unparsed` is what it
// left of a chunked body: refused once it can no longer become a line of kChunkLineLimit
// bytes or a trailer section within kHeaderLimit, so that it cannot grow without end.
boost::beast::error_code checkUnparsedChunked(std::string_view unparsed);

// Set as the parser's chunk-header callback: a chunk-size line that came whole in one read,
// held to the same limit as one that is still arriving.
struct ChunkLineCheck {
  void operator()(std::uint64_t size, std::string_view extensions, boost::beast::error_code& ec);
};

}  // namespace platform::http
