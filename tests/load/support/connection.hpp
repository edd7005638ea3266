#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace load {

using std::chrono::milliseconds;

// One HTTP/1 response as it came off the wire, its body with any chunking taken off.
struct Http1Response {
  unsigned status = 0;
  std::string head;
  std::string body;
};

// A client's loopback TCP connection. Every call waits at most the timeout it is given, so
// a server that stalls fails the test instead of hanging it.
class Connection {
 public:
  // Throws std::system_error when the connect fails (EMFILE for instance).
  explicit Connection(std::uint16_t port, int receiveBuffer = 0);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection();

  int fd() const { return fd_; }

  // Sends all of `bytes`; false when the peer closed or the time ran out first.
  bool send(std::string_view bytes, milliseconds timeout = milliseconds(5000));
  // Sends what the socket takes now without waiting; how many bytes, or -1 on an error.
  long sendNow(std::string_view bytes);
  // Appends what arrives within `timeout` (at least one read); false on close or error.
  bool receiveSome(milliseconds timeout);
  // The next complete HTTP/1 response; nullopt on close, error or timeout.
  std::optional<Http1Response> readHttp1(milliseconds timeout = milliseconds(10000),
                                         bool headOnly = false);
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

// An HTTP/1.1 GET request for `target`, asking to close after it when `close` is set.
std::string get(std::string_view target, bool close = false);

}  // namespace load
