/*
 * Joins Server::app to the general RunningServer, leaving callers to choose only timeout, threads
 * and send buffer.
 */
#include "app_server.hpp"

#include "server/app.hpp"

namespace load {

RunningServer appServer(std::chrono::milliseconds idleTimeout, unsigned threads,
                        int sendBufferBytes) {
  return RunningServer(Server::app, idleTimeout, threads, sendBufferBytes);
}

}  // namespace load
