/*
 * Runs the server's loop on a background thread; the destructor must call stop() first, since
 * join() waits until run() has returned.
 */
#include "running_server.hpp"

#include <utility>

namespace testcommon {

RunningServer::RunningServer(platform::http::Handler handler, std::chrono::milliseconds idleTimeout,
                             unsigned threads, int sendBufferBytes)
    : server_(platform::http::ServerOptions{0, idleTimeout, threads, sendBufferBytes},
              std::move(handler)),
      thread_([this] { server_.run(); }) {}

RunningServer::~RunningServer() {
  server_.stop();
  thread_.join();
}

}  // namespace testcommon
