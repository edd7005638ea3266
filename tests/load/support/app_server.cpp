#include "app_server.hpp"

#include "server/app.hpp"

namespace load {

AppServer::AppServer(std::chrono::milliseconds idleTimeout, unsigned threads,
                     int sendBufferBytes)
    : server_(platform::http::ServerOptions{0, idleTimeout, threads, sendBufferBytes},
              Server::app),
      thread_([this] { server_.run(); }) {}

AppServer::~AppServer() {
  server_.stop();
  thread_.join();
}

}  // namespace load
