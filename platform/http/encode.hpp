#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/buffer.hpp>

#include "platform/http/message.hpp"

namespace platform::http {

struct Http1Framing {
  bool chunked = true;    // false: the body runs to the close, or has its own Content-Length
  bool headOnly = false;  // HEAD: the same header fields, no body
  bool close = false;     // says "Connection: close"
};

// Lays out an HTTP/1 response for one gathered write: `head` receives the status line, the
// header fields and the chunk-size line; `out` refers to `head`, to the body's pieces where
// they are kept (a shared piece is never copied) and to the closing chunk. `head` is cleared
// first and `out` appended to, so answers queue up for one write and a connection reuses
// their capacity. `out` is valid while `head` and the response's body stay unchanged.
void encodeHttp1(const Response& response, std::string_view date, const Http1Framing& framing,
                 std::string& head, std::vector<boost::asio::const_buffer>& out);

}  // namespace platform::http
