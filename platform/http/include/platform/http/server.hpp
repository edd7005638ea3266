#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/http/message.hpp"

namespace platform::http {

struct ServerOptions {
  std::uint16_t port = 8000;  // 0: an ephemeral port, see Server::port()
  std::chrono::milliseconds idleTimeout{30000};
  unsigned threads = 0;  // 0: as many as CPUs in the affinity mask
  // SO_SNDBUF of every accepted connection; 0 keeps the kernel's. Tests set it small so that
  // the socket fills as it does on a slow link, which loopback's large buffers never show.
  int sendBufferBytes = 0;
};

// An HTTP/1.0, HTTP/1.1 and cleartext HTTP/2 (prior knowledge) server.
//
// Threads: one io_context per thread, each run by its own thread; the acceptor lives on the
// first and hands accepted sockets round-robin to all of them. A connection stays on one
// thread for its life, so its session needs no strand or lock, its buffers stay in that
// core's cache, and a per-thread Date cache serves every connection of the thread.
//
// Limits (the values live in config.hpp):
// - HTTP/1: request line and header fields at most 16 KiB together, at most 100 fields;
//   a chunk-size line with its extensions at most 4 KiB, a trailer section at most 16 KiB
//   and 100 fields; beyond any, 400 and close. Request bodies of any size, with a length or
//   chunked, are drained through an 8 KiB buffer and never held; what one read brings is
//   parsed in one pass, so tiny chunks cost no trip through the event loop each.
// - HTTP/1 framing: a Transfer-Encoding whose last coding is not chunked, one beside a
//   Content-Length, an HTTP/1.1 request without Host or any with several: 400 and close.
// - HTTP/1 pipelining: requests already buffered are answered together, at most 16 answers
//   in one gathered write, and nothing more is read from the socket until that write is
//   done, so a client that sends without reading only fills its own socket buffers.
// - HTTP/2: at most 100 concurrent streams (SETTINGS_MAX_CONCURRENT_STREAMS); a request's
//   header list bound as an HTTP/1 header section (SETTINGS_MAX_HEADER_LIST_SIZE), a
//   malformed or oversized request answered 400 on its stream; nghttp2's own limits on
//   frames and floods; per write at most 64 KiB of copied frame bytes and
//   4 MiB in all, body bytes referred to in the body's pieces, and no reading while a write
//   waits and nghttp2 has more to send, so a peer that never reads cannot make the output grow.
// - Time: the first bytes, which tell the protocol, must all come within idleTimeout; a
//   connection waiting for a request is closed after idleTimeout without bytes (HTTP/2:
//   without frames of an open stream; GOAWAY, then close); a request header section (HTTP/1) or
//   header block (HTTP/2) begun must be complete within idleTimeout, so bytes trickled into it do
//   not hold the connection; a write that moves no byte for idleTimeout ends its connection; after
//   an answer that closes, unread input is drained for at most 1 s so the close does not reset the
//   answer away. Out of descriptors, accepting pauses 50 ms at a time;
//   every thread's event machinery is made at start-up, so running out later cannot stop
//   accepting.
// - Signals: writes use MSG_NOSIGNAL (Asio does), so a vanished peer raises no SIGPIPE.
class Server {
 public:
  // Binds and listens; throws std::system_error naming the failed call ("bind: ...").
  Server(ServerOptions options, Handler handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;  // the bound port

  // Serves on all threads (this one among them) until stop().
  void run();
  // Safe from any thread, also before run(); run() then returns (or returns at once).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
