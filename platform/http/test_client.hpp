#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "common/command.hpp"
#include "platform/http/server.hpp"

namespace platform::http::testing {

// A Server on an ephemeral port served from a background thread for one test.
class RunningServer {
 public:
  explicit RunningServer(Handler handler, std::chrono::milliseconds idle = std::chrono::seconds(10),
                         unsigned threads = 2);
  ~RunningServer();
  std::uint16_t port() const { return server_.port(); }

 private:
  Server server_;
  std::thread thread_;
};

// A raw loopback connection with a receive buffer, so that responses can be split out of
// the byte stream exactly as the server sent them. Every wait is bounded.
class Client {
 public:
  explicit Client(std::uint16_t port);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(std::string_view bytes);
  // One response, from its status line to the end of its framing: Content-Length, chunked up
  // to the last chunk, else the end of the connection; with `headOnly`, the header section.
  // Empty when the connection ends before a complete one arrives.
  std::string readResponse(bool headOnly = false);
  // Everything received until the server closes or `timeout` passes.
  std::string readToClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True when the server closed the connection within `timeout`.
  bool closedWithin(std::chrono::milliseconds timeout);
  void shutdownSend();
  int fd() const { return fd_; }

 private:
  bool fill(std::chrono::milliseconds timeout);  // false on close, error or timeout
  int fd_;
  std::string buffer_;
  bool closed_ = false;
};

// The exact bytes of `text` as one HTTP/1.1 chunk and the last chunk.
std::string chunked(std::string_view text);

// `response` with the value of its Date field replaced by "*", so that whole answers can be
// compared byte for byte.
std::string withoutDate(const std::string& response);

using testcommon::runCommand;

// `size` bytes that are not a repeat of a short pattern, so slips and reorderings show.
std::string patternText(std::size_t size);

// Whether `date` has the form of an IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT".
bool isImfFixdate(std::string_view date);

}  // namespace platform::http::testing
