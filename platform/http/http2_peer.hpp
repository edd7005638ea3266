#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nghttp2/nghttp2.h>

#include "common/connection.hpp"
#include "common/http2_wire.hpp"

namespace platform::http::testing {

using testcommon::h2wire::Frame;

// What became of one stream, as a client saw it.
struct StreamOutcome {
  std::vector<std::pair<std::string, std::string>> fields;  // of the response's HEADERS
  std::string body;
  bool ended = false;                   // END_STREAM from the server
  std::optional<std::uint32_t> reset;   // RST_STREAM's error code
  std::optional<std::uint32_t> goaway;  // GOAWAY's error code, if it came first
  const std::string* field(std::string_view name) const;
};

// A hand-driven HTTP/2 client on a loopback connection, for bytes a real client would not
// send. It acknowledges the server's SETTINGS and decodes response header blocks with
// nghttp2's HPACK decoder. Every wait is bounded.
class Http2Peer {
 public:
  explicit Http2Peer(std::uint16_t port);
  ~Http2Peer();
  Http2Peer(const Http2Peer&) = delete;
  Http2Peer& operator=(const Http2Peer&) = delete;

  void send(std::string_view bytes);
  // The next frame within `timeout`; nothing once the connection is closed or time is up.
  std::optional<Frame> next(std::chrono::milliseconds timeout);
  // Reads until stream `id` ends or is reset, or the connection ends.
  StreamOutcome await(std::uint32_t id, std::chrono::milliseconds timeout);
  bool closed() const { return connection_.closed(); }

 private:
  testcommon::Connection connection_;
  nghttp2_hd_inflater* inflater_ = nullptr;
};

// The preface and an empty SETTINGS frame.
std::string opening();
// A HEADERS frame on `stream` carrying `block`, END_HEADERS set, END_STREAM as asked.
std::string headers(std::uint32_t stream, std::string_view block, bool endStream = true);
// The header block of a valid GET for `path`, literal fields only.
std::string getBlock(std::string_view path);

}  // namespace platform::http::testing
