// Raw bytes as the frames a client sends after the HTTP/2 connection preface, through the
// server's nghttp2 session and its write path. The server must open with its SETTINGS and
// send frames back to back; the sanitizers and the bounded wait catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "loopback.hpp"

namespace {

std::unique_ptr<fuzz::LoopbackServer> server;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

// The server's bytes as frames: each a 9-byte header and its payload, the first a SETTINGS
// on stream 0. A cut-off last frame is allowed: the server may close mid-write on an error.
void checkFrames(std::string_view reply) {
  if (reply.empty()) return;
  if (reply.size() >= 9 && (reply[3] != 0x04 || (reply[5] | reply[6] | reply[7] | reply[8]) != 0)) {
    fail("the server's first frame is not SETTINGS on stream 0");
  }
  std::size_t at = 0;
  while (reply.size() - at >= 9) {
    const auto b = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(reply[at + i]));
    };
    at += 9 + ((b(0) << 16) | (b(1) << 8) | b(2));
    if (at > reply.size()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = std::make_unique<fuzz::LoopbackServer>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(kPreface);
  bytes.append(reinterpret_cast<const char*>(data), size);
  checkFrames(fuzz::exchange(server->port(), bytes));
  return 0;
}
