#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/http/server.hpp"

namespace testcommon {

// A platform::http::Server with `handler` on an ephemeral loopback port, run on a
// background thread from construction and stopped on destruction. The arguments after the
// handler are those of ServerOptions.
class RunningServer {
 public:
  explicit RunningServer(platform::http::Handler handler,
                         std::chrono::milliseconds idleTimeout = std::chrono::seconds(10),
                         unsigned threads = 2, int sendBufferBytes = 0);
  ~RunningServer();
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  std::uint16_t port() const { return server_.port(); }

 private:
  platform::http::Server server_;
  std::thread thread_;
};

}  // namespace testcommon
