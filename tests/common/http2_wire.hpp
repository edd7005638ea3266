#pragma once

#include <cstddef>
#include <cstdint>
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

// An HPACK literal field without indexing and with a literal name, so a block never depends
// on a dynamic table; both lengths below 127.
inline void appendLiteral(std::string& out, std::string_view name, std::string_view value) {
  out.push_back(0x00);
  out.push_back(static_cast<char>(name.size()));
  out.append(name);
  out.push_back(static_cast<char>(value.size()));
  out.append(value);
}

}  // namespace testcommon::h2wire
