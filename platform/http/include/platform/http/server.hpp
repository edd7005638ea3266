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
};

// An HTTP/1.0, HTTP/1.1 and cleartext HTTP/2 (prior knowledge) server.
//
// Threads: one io_context per thread, each run by its own thread; the acceptor lives on the
// first and hands accepted sockets round-robin to all of them. A connection stays on one
// thread for its life, so its session needs no strand or lock, its buffers stay in that
// core's cache, and a per-thread Date cache serves every connection of the thread.
//
// Limits: request line and header fields at most 16 KiB together and at most 100 fields
// (HTTP/1); request bodies of any size are read and discarded, never held; HTTP/1 reads the
// next pipelined request only once the previous answer is written, so unread answers never
// pile up; HTTP/2 allows 100 concurrent streams, nghttp2's default header-list limits, and
// stops reading while its output waits for a peer that does not read (at most 64 KiB of
// frame bytes copied per write, body bytes sent from the body's own pieces).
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
