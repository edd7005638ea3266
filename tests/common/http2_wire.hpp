#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bytes of HTTP/2 (RFC 9113) and HPACK (RFC 7541) that clients in tests and fuzzers write
// by hand, so that they can send what a real client would not.
namespace testcommon::h2wire {

inline constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// A frame header: 24-bit length, type, flags, and the stream id without its reserved bit.
inline void appendFrameHeader(std::string& out, std::size_t length, std::uint8_t type,
                              std::uint8_t flags, std::uint32_t stream) {
  out.push_back(static_cast<char>(length >> 16));
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(flags));
  stream &= 0x7fffffff;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(stream >> shift));
}

// A whole frame: its header and `payload`.
inline std::string frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream,
                         std::string_view payload = {}) {
  std::string out;
  out.reserve(9 + payload.size());
  appendFrameHeader(out, payload.size(), type, flags, stream);
  out.append(payload);
  return out;
}

// An HPACK integer (RFC 7541 §5.1) with a `prefixBits`-bit prefix; `first` holds the bits
// of the first byte above the prefix.
inline void appendInteger(std::string& out, std::uint8_t first, int prefixBits, std::size_t value) {
  const std::size_t max = (std::size_t{1} << prefixBits) - 1;
  if (value < max) {
    out.push_back(static_cast<char>(first | value));
    return;
  }
  out.push_back(static_cast<char>(first | max));
  for (value -= max; value >= 128; value >>= 7) {
    out.push_back(static_cast<char>(0x80 | (value & 0x7f)));
  }
  out.push_back(static_cast<char>(value));
}

// An HPACK literal field without indexing and with a literal name, so a block never depends
// on a dynamic table.
inline void appendLiteral(std::string& out, std::string_view name, std::string_view value) {
  out.push_back(0x00);
  appendInteger(out, 0, 7, name.size());
  out.append(name);
  appendInteger(out, 0, 7, value.size());
  out.append(value);
}

// One frame as read off the wire.
struct Frame {
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint32_t stream = 0;
  std::string payload;
};

// The next whole frame at the front of `bytes`, taken off it; nothing while it is incomplete.
inline std::optional<Frame> takeFrame(std::string& bytes) {
  if (bytes.size() < 9) return std::nullopt;
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  const std::size_t length = (b(0) << 16) | (b(1) << 8) | b(2);
  if (bytes.size() < 9 + length) return std::nullopt;
  Frame f;
  f.type = static_cast<std::uint8_t>(b(3));
  f.flags = static_cast<std::uint8_t>(b(4));
  f.stream = ((b(5) << 24) | (b(6) << 16) | (b(7) << 8) | b(8)) & 0x7fffffff;
  f.payload = bytes.substr(9, length);
  bytes.erase(0, 9 + length);
  return f;
}

}  // namespace testcommon::h2wire
