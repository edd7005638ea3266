// Bytes as what a client sends after the HTTP/2 connection preface, through the server's
// nghttp2 session and its write path. nghttp2 is not instrumented, so raw mutation rarely
// gets a frame past its length check; the first byte therefore picks between raw bytes and
// a compact description of frames whose headers the harness writes itself (see frames()).
// The server must open with its SETTINGS; the sanitizers and the bounded wait catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/http2_wire.hpp"
#include "loopback.hpp"

namespace {

std::unique_ptr<testcommon::RunningServer> server;

using testcommon::h2wire::appendFrameHeader;
using testcommon::h2wire::appendLiteral;
using testcommon::h2wire::kPreface;

// Records of [kind, flags, stream, length, payload...]: kind 0-9 is that frame type with the
// payload as given; 10 is a GET whose path is "/" and the payload, as a valid HPACK block.
std::string frames(std::string_view in) {
  std::string out;
  while (in.size() >= 4) {
    const auto kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in[0]) % 11);
    const auto flags = static_cast<std::uint8_t>(in[1]);
    const auto stream = static_cast<std::uint8_t>(in[2]);
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint8_t>(in[3]), in.size() - 4);
    const std::string_view payload = in.substr(4, length);
    in.remove_prefix(4 + length);
    if (kind == 10) {
      std::string block;
      appendLiteral(block, ":method", "GET");
      appendLiteral(block, ":scheme", "http");
      appendLiteral(block, ":authority", "a");
      appendLiteral(block, ":path", "/" + std::string(payload.substr(0, 100)));
      appendFrameHeader(out, block.size(), 0x1, flags, stream);
      out += block;
    } else {
      appendFrameHeader(out, payload.size(), kind, flags, stream);
      out.append(payload);
    }
  }
  return out;
}

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = fuzz::startLoopbackServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes(kPreface);
  bytes += (data[0] & 1) ? frames(in) : std::string(in);
  const std::string reply = fuzz::exchange(server->port(), bytes);
  if (reply.size() >= 9 && (reply[3] != 0x04 || (reply[5] | reply[6] | reply[7] | reply[8]) != 0)) {
    fail("the server's first frame is not SETTINGS on stream 0");
  }
  return 0;
}
