// Raw bytes as what a client sends on a fresh connection, through the server's protocol
// detection and HTTP/1 session. Whatever comes back must be HTTP/1 responses; the
// sanitizers and the bounded wait in exchange() catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "loopback.hpp"

namespace {
std::unique_ptr<testcommon::RunningServer> server;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = fuzz::startLoopbackServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The preface turns the connection into HTTP/2, which the other harness covers.
  if (bytes.starts_with("PRI ")) return 0;
  const std::string reply = fuzz::exchange(server->port(), bytes);
  if (!reply.empty() && !reply.starts_with("HTTP/1.")) {
    std::fprintf(stderr, "answer is not HTTP/1: %.*s\n",
                 static_cast<int>(std::min<std::size_t>(reply.size(), 200)), reply.data());
    std::abort();
  }
  return 0;
}
