#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/http/message.hpp"

namespace platform::http {

inline constexpr std::string_view kServerName = "graphics-examples";

// Request line and header fields together (HTTP/1), and how many fields at most.
inline constexpr std::uint32_t kHeaderLimit = 16 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;
inline constexpr unsigned kMaxConcurrentStreams = 100;
// Pipelined HTTP/1 answers gathered into one write; no more input is read meanwhile.
inline constexpr std::size_t kMaxQueuedAnswers = 16;
// Bytes of HTTP/2 frames copied into one write before nghttp2 is told to wait; body
// bytes are referred to, not copied, and count towards this too so a write stays bounded.
inline constexpr std::size_t kMaxHttp2WriteBytes = 64 * 1024;
// After a response that ends the connection, the unread rest the client sent is drained for
// at most this long so that closing does not reset the connection before it read the answer.
inline constexpr std::chrono::milliseconds kLingerTime{1000};

// What every connection of a server shares; it outlives them all.
struct Config {
  const Handler& handler;
  std::chrono::milliseconds idleTimeout;
};

}  // namespace platform::http
