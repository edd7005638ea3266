#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/connection.hpp"
#include "headers.hpp"

namespace e2e {

// One HTTP/1 response as it came over the wire.
struct RawResponse {
  Head head;
  std::string body;  // chunks joined
  bool chunked = false;
  bool closeDelimited = false;  // the body ended with the connection
};

// A plain TCP connection to 127.0.0.1:8000 that sends bytes as given, for what the real
// clients will not send or will not show: exact framing, pipelining, malformed requests.
// Every read is bounded by the deadline given to the constructor, and throws when no whole
// response comes by then.
class RawConnection {
 public:
  explicit RawConnection(std::chrono::milliseconds budget = std::chrono::milliseconds{20000});

  void send(std::string_view bytes);
  // Reads one response; `toHead` says the request was HEAD, so no body follows the head.
  RawResponse readResponse(bool toHead = false);
  // Whether the server closes without sending anything more (false: more bytes came).
  bool closesWithNothingMore();

 private:
  std::chrono::milliseconds left() const;

  testcommon::Connection connection_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace e2e
