#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/http/message.hpp"

namespace platform::http {

class SharedTextFiles;

inline constexpr std::string_view kServerName = "graphics-examples";

// Every bound the server keeps, in one place; the README's table is the users' copy.

// Request line and header fields together (HTTP/1), and how many fields at most; an HTTP/2
// request's decoded header list has the same bounds.
inline constexpr std::uint32_t kHeaderLimit = 16 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;
// A chunk-size line with its extensions, at most; a trailer section has the header's limits.
inline constexpr std::size_t kChunkLineLimit = 4 * 1024;
inline constexpr unsigned kMaxConcurrentStreams = 100;
// HTTP/2 requests whose header list is over the bounds above get 400; a connection that sends
// more than this many of them is ended (GOAWAY), since a real client would not.
inline constexpr unsigned kMaxOversizedHeaderLists = 4;
// Pipelined HTTP/1 answers gathered into one write; no more input is read meanwhile.
inline constexpr std::size_t kMaxQueuedAnswers = 16;
// HTTP/2 frame bytes nghttp2 makes (headers, control frames) are copied into a write, body
// bytes are referred to where the body keeps them. A write holds at most this many copied
// bytes, and at most kMaxHttp2WriteBytes in all, before nghttp2 is told to wait: large
// writes let the kernel send full segments, while what a peer that does not read can make
// us hold stays small.
inline constexpr std::size_t kMaxHttp2StagedBytes = 64 * 1024;
inline constexpr std::size_t kMaxHttp2WriteBytes = 4 * 1024 * 1024;
// After a response that ends the connection, the unread rest the client sent is drained for
// at most this long so that closing does not reset the connection before it read the answer.
inline constexpr std::chrono::milliseconds kLingerTime{1000};
// Request body bytes pass through a buffer of this size and are dropped, never held.
inline constexpr std::size_t kDrainBytes = 8 * 1024;
// Out of descriptors: accepting again at once would spin, so wait this long, serving the
// connections already open meanwhile.
inline constexpr std::chrono::milliseconds kAcceptRetry{50};
// After any other failed accept (a connection that failed while it waited, for one): a
// failure that repeats then cannot spin.
inline constexpr std::chrono::milliseconds kAcceptPause{1};

// What every connection of a server shares; it outlives them all.
struct Config {
  const Handler& handler;
  SharedTextFiles& texts;
  std::chrono::milliseconds idleTimeout;
  int sendBufferBytes = 0;  // 0: the kernel's default
};

}  // namespace platform::http
