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

#include "loopback.hpp"

namespace {

std::unique_ptr<fuzz::LoopbackServer> server;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

void frameHeader(std::string& out, std::size_t length, std::uint8_t type, std::uint8_t flags,
                 std::uint32_t stream) {
  out.push_back(static_cast<char>(length >> 16));
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(flags));
  out.push_back(static_cast<char>(stream >> 24));
  out.push_back(static_cast<char>(stream >> 16));
  out.push_back(static_cast<char>(stream >> 8));
  out.push_back(static_cast<char>(stream));
}

void literal(std::string& out, std::string_view name, std::string_view value) {
  out.push_back(0x00);
  out.push_back(static_cast<char>(name.size()));
  out.append(name);
  out.push_back(static_cast<char>(value.size()));
  out.append(value);
}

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
      literal(block, ":method", "GET");
      literal(block, ":scheme", "http");
      literal(block, ":authority", "a");
      literal(block, ":path", "/" + std::string(payload.substr(0, 100)));
      frameHeader(out, block.size(), 0x1, flags, stream);
      out += block;
    } else {
      frameHeader(out, payload.size(), kind, flags, stream);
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
  server = std::make_unique<fuzz::LoopbackServer>();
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
