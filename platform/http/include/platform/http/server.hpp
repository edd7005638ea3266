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
// What it bounds and when it gives up on a peer (header sections, request bodies, pipelined
// answers, HTTP/2 streams and writes, idle and stalled connections, descriptors running
// out) is set in config.hpp, each bound with its reason; the README lists them for users.
// Writes never raise SIGPIPE: sends use MSG_NOSIGNAL, and run() blocks the signal on the
// server's threads for sendfile, which cannot be told so.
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
