/*
 * Builds HTTP/2 frames as byte strings and runs a small client that reads the answers. The
 * builders send nothing, so callers can join several frames into one write. In Client, pump takes
 * whole frames from the connection's buffer and handle turns them into per-stream state and the
 * goaway_ flag, while awaitBody and endedWithin keep pumping until that state or their deadline
 * decides. There is no reader thread: SETTINGS are acknowledged and credit is returned only during
 * such calls.
 */
#include "http2_frames.hpp"

namespace load::h2 {
namespace {

// Network byte order, highest byte first: 0x01020304 goes out as 01 02 03 04.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

}  // namespace

// Each entry takes six bytes, a 16-bit id and a 32-bit value; {4, 0x7fffffff} becomes 00 04 7f ff
// ff ff. SETTINGS concern the whole connection, hence stream 0.
std::string settings(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> entries) {
  std::string payload;
  for (const auto& [id, value] : entries) {
    payload.push_back(static_cast<char>(id >> 8));
    payload.push_back(static_cast<char>(id));
    put32(payload, value);
  }
  return frame(kSettings, 0, 0, payload);
}

std::string windowUpdate(std::uint32_t stream, std::uint32_t increment) {
  std::string payload;
  put32(payload, increment);
  return frame(kWindowUpdate, 0, stream, payload);
}

std::string rstStream(std::uint32_t stream, std::uint32_t code) {
  std::string payload;
  put32(payload, code);
  return frame(kRstStream, 0, stream, payload);
}

std::string requestBlock(std::string_view path) {
  std::string block;
  testcommon::h2wire::appendLiteral(block, ":method", "GET");
  testcommon::h2wire::appendLiteral(block, ":scheme", "http");
  testcommon::h2wire::appendLiteral(block, ":authority", "127.0.0.1");
  testcommon::h2wire::appendLiteral(block, ":path", path);
  return block;
}

// Both flags are set because this one frame is the whole request: no CONTINUATION and no DATA
// follow.
std::string getRequest(std::uint32_t stream, std::string_view path) {
  return frame(kHeaders, kEndHeaders | kEndStream, stream, requestBlock(path));
}

// The setting widens stream windows only; the connection's window starts at 65535 and grows only
// by WINDOW_UPDATE. Adding kMaxWindow - 65535 lands exactly on the maximum, and one more would be
// a flow-control error.
std::string openWide() {
  return std::string(kPreface) + settings({{kInitialWindowSize, kMaxWindow}}) +
         windowUpdate(0, kMaxWindow - 65535);
}

Client::Client(std::uint16_t port, int receiveBuffer) : connection_(port, receiveBuffer) {}

void Client::handle(const Frame& f) {
  switch (f.type) {
    case kSettings:
      // An acknowledgement must not itself be acknowledged, or the two sides would answer each
      // other without end.
      if (!(f.flags & kAck)) connection_.send(frame(kSettings, kAck, 0));
      break;
    case kGoaway:
      goaway_ = true;
      break;
    case kHeaders:
      // The server's encoder writes ":status: 200" as static table entry 8.
      if (!f.payload.empty() && static_cast<unsigned char>(f.payload[0]) == 0x88) {
        // Any other first byte leaves ok false, and awaitBody then gives nullopt even if the body
        // is complete.
        streams_[f.stream].ok = true;
      }
      if (f.flags & kEndStream) streams_[f.stream].ended = true;
      break;
    case kData: {
      std::string_view data = f.payload;
      if (f.flags & 0x8 /* PADDED */ && !data.empty()) {
        const auto pad = static_cast<unsigned char>(data[0]);
        // The first byte gives the padding's length and the padding sits at the tail: a payload of
        // 10 with 3 of padding leaves 6 bytes of data.
        data = data.substr(1, data.size() - 1 - pad);
      }
      Stream& s = streams_[f.stream];
      s.body.append(data);
      // Credit covers the whole payload, padding included, as flow control counts it. An empty
      // payload is skipped because an increment of 0 is a protocol error.
      if (returnCredit_ && !f.payload.empty()) {
        const auto n = static_cast<std::uint32_t>(f.payload.size());
        connection_.send(windowUpdate(0, n) + windowUpdate(f.stream, n));
      }
      if (f.flags & kEndStream) s.ended = true;
      break;
    }
    case kRstStream:
      // Marking a reset stream as ended lets awaitBody stop at once instead of waiting out its
      // timeout.
      streams_[f.stream].ended = true;
      streams_[f.stream].ok = false;
      break;
    default:
      break;
  }
}

bool Client::pump(milliseconds timeout) {
  // Frames already buffered first: a taken-over connection may hold some, and its socket
  // may be closed behind them.
  bool handled = false;
  while (auto f = takeFrame(connection_.buffer())) {
    handle(*f);
    handled = true;
  }
  if (handled) return true;
  // True from here on means only that bytes came, perhaps just part of a frame, so callers check
  // their own condition again.
  if (!connection_.receiveSome(timeout)) return false;
  while (auto f = takeFrame(connection_.buffer())) handle(*f);
  return true;
}

// Frames of other streams handled meanwhile are kept, so answers can be awaited in any order. A
// finished stream is erased and its body can be taken once; after a timeout the partial stream
// stays for a later call.
std::optional<std::string> Client::awaitBody(std::uint32_t id, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!streams_[id].ended) {
    // The time left is worked out anew each round, so a slow trickle of frames cannot stretch the
    // timeout.
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pump(left)) return std::nullopt;
  }
  Stream s = std::move(streams_[id]);
  streams_.erase(id);
  if (!s.ok) return std::nullopt;
  return std::move(s.body);
}

bool Client::endedWithin(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!goaway_ && !connection_.closed()) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The result is ignored because the loop's own condition notices a GOAWAY or a close.
    pump(left);
  }
  return true;
}

std::optional<std::string> fetch(std::uint16_t port, std::string_view path, milliseconds timeout) {
  Client client(port);
  if (!client.send(openWide() + getRequest(1, path))) return std::nullopt;
  return client.awaitBody(1, timeout);
}

}  // namespace load::h2
