#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/body/body.hpp"
#include "platform/http/query.hpp"

namespace platform::http {

using body::Body;

// A request as the handler sees it. The views refer to the connection's buffers and are
// valid only during the handler call.
struct Request {
  std::string_view method;
  std::string_view target;
  unsigned version = 11;  // 10, 11 or 20
  std::vector<QueryPair> query;
};

struct Header {
  std::string name;
  std::string value;
};

// The body has no stated length: HTTP/1.1 sends it chunked, HTTP/1.0 up to the close,
// HTTP/2 as DATA frames. Server and Date are added by the server.
struct Response {
  unsigned status = 200;
  std::vector<Header> headers;
  Body body;
};

// Takes the handler's answer. The handler calls respond once, before it returns; a handler
// that throws or returns without responding is answered with 500.
class Responder {
 public:
  virtual void respond(Response) = 0;

 protected:
  ~Responder() = default;
};

// Called on any of the server's threads, concurrently: it must be safe to call so.
using Handler = std::function<void(const Request&, Responder&)>;

}  // namespace platform::http
