#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http1_response.hpp"

namespace testcommon {

// A client's blocking loopback TCP connection. Every call waits at most the timeout it is
// given, so a server that stalls fails the test instead of hanging it.
class Connection {
 public:
  using milliseconds = std::chrono::milliseconds;

  // Throws std::system_error when the connect fails (EMFILE for instance); see
  // connectLoopback for `receiveBuffer`.
  explicit Connection(std::uint16_t port, int receiveBuffer = 0);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection();

  int fd() const { return fd_; }

  // Sends all of `bytes`; false when the peer closed or the time ran out first.
  bool send(std::string_view bytes, milliseconds timeout = milliseconds(5000));
  // Sends what the socket takes now without waiting; how many bytes, or -1 on an error.
  long sendNow(std::string_view bytes);
  // Ends the sending side; the server sees the end of the stream.
  void shutdownSend();

  // Appends what arrives within `timeout` (at least one read); false on close or error.
  bool receiveSome(milliseconds timeout);
  // The next whole HTTP/1 response, see readHttp1Response.
  std::optional<Http1Response> readHttp1(milliseconds timeout = milliseconds(10000),
                                         bool headOnly = false) {
    return readHttp1Response(*this, timeout, headOnly);
  }
  // The next response's exact bytes, for comparing whole answers; empty when none came whole.
  std::string readResponse(bool headOnly = false);
  // Everything received and not taken until the server closes or `timeout` passes.
  std::string readToClose(milliseconds timeout = milliseconds(5000));
  // True when the server ends the connection (FIN or reset) within `timeout`; whatever
  // arrives meanwhile is read and kept.
  bool closedWithin(milliseconds timeout);
  bool closed() const { return closed_; }
  bool reset() const { return reset_; }

  // The bytes received and not yet taken.
  std::string& buffer() { return buffer_; }

  // Closes with SO_LINGER 0, so the server sees a reset instead of an orderly end.
  void abort();
  void close();

 private:
  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
  bool reset_ = false;
};

}  // namespace testcommon
