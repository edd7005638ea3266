/*
 * Runs an HTTP server inside the fuzzing process and plays one raw client connection against it.
 * The server answers through echoQuery(), while exchange() drives a non-blocking socket from a
 * single poll loop, sending and receiving in turn until the server closes. Socket errors during
 * setup and a passed deadline abort the process, which is how the fuzzer notices a finding.
 */
#include "loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

void echoQuery(const platform::http::Request& request, platform::http::Responder& responder) {
  platform::http::Response response;
  for (const auto& pair : request.query) {
    response.body.append(pair.key);
    // Keeps "k" and "k=" apart: only a pair that has a value, even an empty one, gets the "=".
    if (pair.value) {
      response.body.push_back('=');
      response.body.append(*pair.value);
    }
    response.body.push_back('\n');
  }
  responder.respond(std::move(response));
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "loopback: %s (errno %d)\n", what, errno);
  std::abort();
}

// Short, so that an input that leaves a connection waiting costs little time.
constexpr std::chrono::milliseconds kIdle{300};

}  // namespace

std::unique_ptr<testcommon::RunningServer> startLoopbackServer() {
  return std::make_unique<testcommon::RunningServer>(echoQuery, kIdle, 2);
}

std::string exchange(std::uint16_t port, std::string_view bytes,
                     std::chrono::milliseconds patience) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) fail("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A non-blocking connect may still be in progress here; poll() reports its outcome below.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
      errno != EINPROGRESS) {
    fail("connect");
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string received;
  bool sendingDone = false;
  char chunk[65536];
  while (true) {
    if (!sendingDone && bytes.empty()) {
      ::shutdown(fd, SHUT_WR);
      sendingDone = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fail("server neither answered nor closed after the client's end");
    // POLLOUT is dropped once sending is over, since a writable socket would make poll() return at
    // once and the loop spin. With revents starting at 0, a timeout or a signal skips both
    // branches and leads back to the deadline check.
    pollfd p{fd, static_cast<short>(POLLIN | (sendingDone ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) fail("poll");
    if (p.revents & POLLOUT) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
      // SIGPIPE that would kill the fuzzer.
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (errno != EAGAIN) {
        sendingDone = true;  // the server closed before taking it all
      }
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      // Zero is the server's orderly close. An error such as a reset ends the exchange as well,
      // keeping what arrived before it.
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        received.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        break;
      }
    }
  }
  ::close(fd);
  return received;
}

}  // namespace fuzz
