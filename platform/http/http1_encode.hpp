#pragma once

#include <string>
#include <string_view>

#include "platform/http/message.hpp"

namespace platform::http {

struct Http1Framing {
  bool chunked = true;    // false: the body runs to the close, or has its own Content-Length
  bool headOnly = false;  // HEAD: the same header fields, no body
  bool close = false;     // says "Connection: close"
};

// An HTTP/1 response goes out as its head, its body's pieces where the body keeps them (a
// shared piece is never copied) and its end.

// Writes the status line, the header fields and, when chunked, the chunk-size line into
// `head`, cleared first so that a connection reuses its capacity.
void encodeHttp1Head(const Response& response, std::string_view date, const Http1Framing& framing,
                     std::string& head);

// What follows the body's pieces: the closing chunk when chunked, else nothing. A static text.
std::string_view http1BodyEnd(const Body& body, const Http1Framing& framing);

}  // namespace platform::http
