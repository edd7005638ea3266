/*
 * Moves bytes between a test and a loopback socket under time limits. receiveSome() is the only
 * place here that reads the socket: it appends to buffer_, from which readToClose() and the HTTP/1
 * reader take their bytes, and it records the end of the stream in closed_ and reset_. Calls that
 * may wait several times fix a deadline first and pass on only the time left.
 */
#include "connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "loopback.hpp"

namespace testcommon {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Never negative, because poll takes a negative timeout as no limit at all.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Connection::Connection(std::uint16_t port, int receiveBuffer)
    : fd_(connectLoopback(port, receiveBuffer)) {}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      closed_(other.closed_),
      reset_(other.reset_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    closed_ = other.closed_;
    reset_ = other.reset_;
  }
  return *this;
}

Connection::~Connection() {
  close();
}

// May be called repeatedly. closed_ is left alone, as it tells of the server's end and not of this
// one.
void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Connection::abort() {
  if (fd_ < 0) return;
  const linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close();
}

long Connection::sendNow(std::string_view bytes) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error; otherwise SIGPIPE could end the
  // test process.
  const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  // A full socket buffer counts as 0 bytes sent, which makes send() wait in poll and try again.
  return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

bool Connection::send(std::string_view bytes, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const long n = sendNow(bytes);
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (bytes.empty()) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
  }
  return true;
}

void Connection::shutdownSend() {
  ::shutdown(fd_, SHUT_WR);
}

bool Connection::receiveSome(milliseconds timeout) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n > 0) {
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  // True although nothing was read: the connection is still open, and the caller may try again.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  closed_ = true;
  // recv gives 0 for an orderly end and a negative value for an error, so only the latter counts
  // as a reset.
  reset_ = n < 0;
  return false;
}

std::string Connection::readResponse(bool headOnly) {
  auto response = readHttp1(milliseconds(10000), headOnly);
  return response ? std::move(response->wire) : std::string();
}

std::string Connection::readToClose(milliseconds timeout) {
  closedWithin(timeout);
  return std::exchange(buffer_, std::string());
}

bool Connection::closedWithin(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!closed_) {
    const int left = remainingMs(deadline);
    // Checked before reading, so a timeout of zero reports only an end that was already seen.
    if (left == 0) return false;
    receiveSome(milliseconds(left));
  }
  return true;
}

}  // namespace testcommon
