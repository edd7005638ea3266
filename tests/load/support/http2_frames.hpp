#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/http2_wire.hpp"
#include "connection.hpp"

namespace load::h2 {

// Frame types and flags of RFC 9113 that the tests write or look for.
enum Type : std::uint8_t {
  kData = 0x0,
  kHeaders = 0x1,
  kRstStream = 0x3,
  kSettings = 0x4,
  kPing = 0x6,
  kGoaway = 0x7,
  kWindowUpdate = 0x8,
  kContinuation = 0x9,
};
inline constexpr std::uint8_t kEndStream = 0x1;
inline constexpr std::uint8_t kAck = 0x1;
inline constexpr std::uint8_t kEndHeaders = 0x4;

using testcommon::h2wire::kPreface;
inline constexpr std::uint16_t kInitialWindowSize = 0x4;
inline constexpr std::uint32_t kMaxWindow = 0x7fffffff;

using testcommon::h2wire::Frame;

using testcommon::h2wire::frame;
std::string settings(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> entries = {});
std::string windowUpdate(std::uint32_t stream, std::uint32_t increment);
std::string rstStream(std::uint32_t stream, std::uint32_t code = 0x8 /* CANCEL */);
// The HPACK block of a GET for `path` (http scheme, authority 127.0.0.1; nghttp2 rejects a
// request with neither :authority nor host), literal fields only.
std::string requestBlock(std::string_view path);
std::string getRequest(std::uint32_t stream, std::string_view path);

// The preface, an empty SETTINGS, and windows opened as wide as they go, so that bodies
// arrive without the client ever updating a window again.
std::string openWide();

using testcommon::h2wire::takeFrame;

// A minimal HTTP/2 client over one connection: it answers SETTINGS, collects DATA per
// stream and notes when a stream or the connection ends.
class Client {
 public:
  explicit Client(std::uint16_t port, int receiveBuffer = 0);
  // Takes over a connection that has already sent its preface and requests.
  explicit Client(Connection connection) : connection_(std::move(connection)) {}
  Connection& connection() { return connection_; }

  bool send(std::string_view bytes) { return connection_.send(bytes); }
  // The body of stream `id` once it ended with status 200; nullopt on anything else.
  std::optional<std::string> awaitBody(std::uint32_t id, milliseconds timeout);
  // Reads frames until the server sends GOAWAY or closes, within `timeout`.
  bool endedWithin(milliseconds timeout);
  bool sawGoaway() const { return goaway_; }
  // Reads and handles what arrives within `timeout`; false once the connection is closed.
  bool poll(milliseconds timeout) { return pump(timeout) || !connection_.closed(); }
  // Gives back flow-control credit for every DATA payload read, as a browser with default
  // windows does, instead of relying on windows opened wide up front.
  void returnCredit(bool on) { returnCredit_ = on; }
  // Forgets the bodies collected so far, for clients that only watch the connection.
  void dropStreams() { streams_.clear(); }

 private:
  void handle(const Frame& f);
  bool pump(milliseconds timeout);

  Connection connection_;
  struct Stream {
    bool ok = false;
    bool ended = false;
    std::string body;
  };
  std::map<std::uint32_t, Stream> streams_;
  bool goaway_ = false;
  bool returnCredit_ = false;
};

// GET `path` on stream 1 of a fresh connection: the body, or nullopt.
std::optional<std::string> fetch(std::uint16_t port, std::string_view path,
                                 milliseconds timeout = milliseconds(10000));

}  // namespace load::h2
