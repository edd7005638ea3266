#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace testcommon {

class Connection;

// One HTTP/1 response split out of the byte stream exactly as the server framed it.
struct Http1Response {
  unsigned status = 0;
  std::string head;             // the status line and the header section with its blank line
  std::string body;             // any chunking taken off
  std::string wire;             // every byte of the response, from the status line to its last
  std::string trailer;          // the fields after the last chunk, "name: value\r\n" each
  bool chunked = false;         // its header section says Transfer-Encoding: chunked
  bool closeDelimited = false;  // the body ended with the connection
};

// Takes the next whole response off the front of what `connection` receives, waiting at most
// `timeout`: to the end of its Content-Length, to the last chunk and its trailer, or to the
// end of the connection; 1xx, 204 and 304 answers and, with `headOnly` (the request was
// HEAD), every answer end with the header section. nullopt when the stream ends, breaks the
// framing or the time runs out before a whole response; what arrived stays unread then.
std::optional<Http1Response> readHttp1Response(Connection& connection,
                                               std::chrono::milliseconds timeout, bool headOnly);

}  // namespace testcommon
