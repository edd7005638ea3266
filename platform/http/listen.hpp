#pragma once

#include <cstdint>

namespace platform::http {

// A listening TCP socket for `port` on the wildcard address, IPv4 tried before IPv6, the
// first that binds kept. Throws std::system_error naming the failed call ("bind: Address
// already in use", "getaddrinfo: ...") when none does.
struct Listener {
  int fd;
  int family;
};
Listener listenOn(std::uint16_t port);

}  // namespace platform::http
