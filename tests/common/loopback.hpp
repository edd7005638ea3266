#pragma once

#include <cstdint>
#include <string_view>

namespace testcommon {

// A blocking TCP connection to 127.0.0.1:`port` with TCP_NODELAY, so small requests go out
// at once; a positive `receiveBuffer` sets SO_RCVBUF first, for tests of a slow reader.
// Loopback connects end at once, accepted into the backlog or refused. Throws
// std::system_error naming the failed call (EMFILE shows as "socket: Too many open files").
int connectLoopback(std::uint16_t port, int receiveBuffer = 0);

// Sends all of `bytes`, waiting as the socket needs; throws std::system_error on an error
// (a peer that is gone shows as EPIPE or ECONNRESET, never as SIGPIPE).
void sendAll(int fd, std::string_view bytes);

}  // namespace testcommon
