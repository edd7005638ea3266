#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/http/server.hpp"

namespace load {

// The real page handler on an ephemeral loopback port, served from background threads for
// one test and stopped when the test ends.
class AppServer {
 public:
  explicit AppServer(std::chrono::milliseconds idleTimeout, unsigned threads = 4,
                     int sendBufferBytes = 0);
  ~AppServer();
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  std::uint16_t port() const { return server_.port(); }

 private:
  platform::http::Server server_;
  std::thread thread_;
};

}  // namespace load
