/*
 * Plays the client side of an HTTP/2 connection frame by frame: the free functions build request
 * bytes, send() writes them unchecked, next() cuts frames from the receive buffer, and await()
 * gathers one stream's frames into its outcome. The HPACK state in inflater_ lasts as long as the
 * connection, and only await() feeds it, so answers should be awaited in the order their header
 * blocks arrive.
 */
#include "http2_peer.hpp"

#include <stdexcept>

namespace platform::http::testing {

namespace wire = testcommon::h2wire;

const std::string* StreamOutcome::field(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (n == name) return &v;
  }
  return nullptr;
}

Http2Peer::Http2Peer(std::uint16_t port) : connection_(port) {
  if (nghttp2_hd_inflate_new(&inflater_) != 0) throw std::runtime_error("nghttp2_hd_inflate_new");
}

Http2Peer::~Http2Peer() {
  nghttp2_hd_inflate_del(inflater_);
}

void Http2Peer::send(std::string_view bytes) {
  if (!connection_.send(bytes)) throw std::runtime_error("send: the server closed or stalled");
}

std::optional<Frame> Http2Peer::next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The buffer is looked at before the connection state and the clock, so frames that arrived
    // ahead of a close, or are already there at a zero timeout, are still handed out.
    if (auto f = wire::takeFrame(connection_.buffer())) {
      if (f->type == 0x4 && !(f->flags & 0x1)) {
        std::string ack;
        wire::appendFrameHeader(ack, 0, 0x4, 0x1, 0);
        connection_.sendNow(ack);
      }
      return f;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (connection_.closed() || left.count() <= 0) return std::nullopt;
    connection_.receiveSome(left);
  }
}

namespace {

std::uint32_t code(std::string_view payload, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + 4 && i < payload.size(); ++i) {
    // Big-endian, so 00 00 00 09 gives 9. Without the cast to unsigned char, a byte of 0x80 or
    // more could be sign-extended and overwrite the higher bits.
    v = (v << 8) | static_cast<unsigned char>(payload[i]);
  }
  return v;
}

}  // namespace

StreamOutcome Http2Peer::await(std::uint32_t id, std::chrono::milliseconds timeout) {
  StreamOutcome out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!out.ended && !out.reset && !out.goaway) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const auto f = next(left);
    if (!f) break;
    // GOAWAY travels on stream 0, so it must be read before the filter on the stream number. Its
    // error code follows the 4-byte last stream id.
    if (f->type == 0x7) out.goaway = code(f->payload, 4);
    if (f->stream != id) continue;
    if (f->type == 0x3) out.reset = code(f->payload, 0);
    if (f->type == 0x0) out.body += f->payload;  // the server never pads
    if (f->type == 0x1) {
      // The server sends no priority and no padding, and one frame per block.
      auto* in = reinterpret_cast<const std::uint8_t*>(f->payload.data());
      std::size_t rest = f->payload.size();
      while (true) {
        nghttp2_nv nv;
        int flags = 0;
        // Each call yields at most one field, hence the loop until FINAL; the last argument says
        // that the whole block is in this input. The name and value point into the decoder's
        // memory and are copied before the next call.
        const ssize_t used = nghttp2_hd_inflate_hd2(inflater_, &nv, &flags, in, rest, 1);
        if (used < 0) throw std::runtime_error("the server's header block does not decode");
        in += used;
        rest -= static_cast<std::size_t>(used);
        if (flags & NGHTTP2_HD_INFLATE_EMIT) {
          out.fields.emplace_back(std::string(reinterpret_cast<char*>(nv.name), nv.namelen),
                                  std::string(reinterpret_cast<char*>(nv.value), nv.valuelen));
        }
        if (flags & NGHTTP2_HD_INFLATE_FINAL) break;
      }
      nghttp2_hd_inflate_end_headers(inflater_);
    }
    if ((f->type == 0x0 || f->type == 0x1) && (f->flags & 0x1)) out.ended = true;
  }
  // A reset that ends a stream right after its answer follows the answer's last frame.
  if (out.ended && !out.reset && !out.goaway) {
    // Waits until 200 ms pass without a frame, so an outcome with no reset means none came in that
    // time.
    while (auto f = next(std::chrono::milliseconds(200))) {
      if (f->type == 0x3 && f->stream == id) out.reset = code(f->payload, 0);
      if (f->type == 0x7) out.goaway = code(f->payload, 4);
      if (out.reset || out.goaway) break;
    }
  }
  return out;
}

std::string opening() {
  std::string out(wire::kPreface);
  wire::appendFrameHeader(out, 0, 0x4, 0, 0);
  return out;
}

std::string headers(std::uint32_t stream, std::string_view block, bool endStream) {
  std::string out;
  wire::appendFrameHeader(out, block.size(), 0x1, endStream ? 0x5 : 0x4, stream);
  out.append(block);
  return out;
}

std::string getBlock(std::string_view path) {
  std::string block;
  wire::appendLiteral(block, ":method", "GET");
  wire::appendLiteral(block, ":scheme", "http");
  wire::appendLiteral(block, ":authority", "127.0.0.1");
  wire::appendLiteral(block, ":path", path);
  return block;
}

}  // namespace platform::http::testing
