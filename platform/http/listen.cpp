/*
 * Opens a listening socket by asking getaddrinfo for the passive stream addresses of a port and
 * trying them in turn until one passes socket, setsockopt, bind and listen. A failed candidate's
 * descriptor is closed and the loop goes on; the first failure is remembered and thrown if none
 * succeeds. Resolver errors are thrown before the loop.
 */
#include "listen.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform::http {
namespace {

class GaiCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "getaddrinfo"; }
  std::string message(int code) const override { return gai_strerror(code); }
};

const std::error_category& gaiCategory() {
  // One static object, since std::error_code keeps a pointer to its category and compares
  // categories by address.
  static const GaiCategory category;
  return category;
}

struct Failure {
  const char* call;
  int error;
};

}  // namespace

Listener listenOn(std::uint16_t port) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE | AI_ADDRCONFIG;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(nullptr, service.c_str(), &hints, &found);
  // EAI_SYSTEM means the real cause is in errno; the other codes are getaddrinfo's own numbers and
  // need gaiCategory for their text.
  if (rc == EAI_SYSTEM) throw std::system_error(errno, std::system_category(), "getaddrinfo");
  if (rc != 0) throw std::system_error(rc, gaiCategory(), "getaddrinfo");
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);

  std::vector<const addrinfo*> candidates;
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) candidates.push_back(ai);
  // Stable, so the resolver's order is kept within each family.
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const addrinfo* ai) { return ai->ai_family == AF_INET; });

  std::optional<Failure> first;
  for (const addrinfo* ai : candidates) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      if (!first) first = Failure{"socket", errno};
      continue;
    }
    const int on = 1;
    const char* call = nullptr;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
      call = "setsockopt";
    } else if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      call = "bind";
    } else if (::listen(fd, SOMAXCONN) != 0) {
      call = "listen";
    }
    if (!call) return {fd, ai->ai_family};
    // errno is read before close, which may overwrite it.
    if (!first) first = Failure{call, errno};
    ::close(fd);
  }
  // Nothing is recorded here only if the candidate list was empty.
  if (!first) first = Failure{"getaddrinfo", EADDRNOTAVAIL};
  throw std::system_error(first->error, std::system_category(), first->call);
}

}  // namespace platform::http
